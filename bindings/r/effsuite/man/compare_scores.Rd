\name{compare_scores}
\alias{compare_scores}
\title{Do two sets of efficiency scores share a distribution?}
\description{
For every pair of score columns (\code{effcompare run}): two F tests of the inefficiency ratios
(half-normal and exponential inefficiency), the two-sided and one-sided Kolmogorov-Smirnov
tests and a t test, with their probabilities and the critical values.
}
\usage{
compare_scores(scores, columns = NULL, name = "scores", write_to = NULL)
}
\arguments{
  \item{scores}{A data frame or matrix, one column per set of scores and one row per unit
    (scores above 0); or a scores file's path.}
  \item{columns}{The columns to compare (default: every column).}
  \item{name}{The name of the score set (the table file is "Test <name>.csv").}
  \item{write_to}{A folder: write the command line's table file there.}
}
\value{
An object of class \code{effsuite_compare}: \code{tests}, the long data frame of the tests with
the columns H0, HAlt, statistic and value, \code{warnings} and \code{files}. Its \code{summary}
has one row per pair of columns and one column per statistic.
}
\examples{
e1 <- eff(effsuite_example("hospitals.csv"), exclude = "region")$scores$E1
e1crs <- eff(effsuite_example("hospitals.csv"), exclude = "region", scale = "crs")$scores$E1
tests <- compare_scores(data.frame(vrs = e1, crs = e1crs))
summary(tests)
}
