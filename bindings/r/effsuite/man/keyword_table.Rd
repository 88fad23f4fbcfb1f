\name{keyword_table}
\alias{keyword_table}
\alias{effsuite_example}
\title{The arguments and the command-line options they stand for; the example files}
\description{
\code{keyword_table} lists every argument the functions pass to the programs with its
command-line option; \code{effsuite_example} gives the path of an example data file shipped with
the package.
}
\usage{
keyword_table()
effsuite_example(file = NULL)
}
\arguments{
  \item{file}{The example's file name under the examples' folder
    (\code{"hospitals.csv"}, \code{"farms/farms2019.csv"}, \dots); \code{NULL} lists them.}
}
\value{
\code{keyword_table}: a data frame with the columns keyword, option, kind (value, list, each,
flag, file, scale, orientation) and commands. \code{effsuite_example}: a path, or the files'
names.
}
\examples{
head(keyword_table())
effsuite_example()
}
