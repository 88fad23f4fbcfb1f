\name{read_results}
\alias{read_results}
\title{Read a run's results back}
\description{
Reads a run's tidy file back, as the function that made the run returns it: continues in R a run
of a window or a command line made with \code{--tidy FILE} (or \code{write_to} with
\code{tidy =}).
}
\usage{
read_results(folder)
}
\arguments{
  \item{folder}{The run's folder, whose one CSV file with the header
    \code{unit,group,model,quantity,variable,value} is its tidy file; or the tidy file's path.}
}
\value{
An \code{effsuite_eff} object for an effscope run, an \code{effsuite_malmquist} object for a
prodshift run (see \code{\link{eff}} and \code{\link{malmquist}}).
}
\examples{
folder <- file.path(tempdir(), "hospitals-run")
eff(effsuite_example("hospitals.csv"), exclude = "region", write_to = folder,
    tidy = "tidy.csv")
again <- read_results(folder)
head(again$scores)
unlink(folder, recursive = TRUE)
}
