\name{effsuite-results}
\alias{effsuite-results}
\alias{print.effsuite_eff}
\alias{summary.effsuite_eff}
\alias{print.summary.effsuite_eff}
\alias{as.data.frame.effsuite_eff}
\alias{print.effsuite_malmquist}
\alias{summary.effsuite_malmquist}
\alias{print.summary.effsuite_malmquist}
\alias{as.data.frame.effsuite_malmquist}
\alias{print.effsuite_compare}
\alias{summary.effsuite_compare}
\alias{print.summary.effsuite_compare}
\alias{as.data.frame.effsuite_compare}
\title{Printing, summarising and converting results}
\description{
\code{print} shows a result's main table and what else it holds; \code{summary} gives, for
efficiency, each measure's count of units, missing values, efficient units (a score of 1),
minimum, mean, median and maximum; for Malmquist indices the mean of each panel column; for a
comparison one row per pair of score columns. \code{as.data.frame} gives the scores of an
efficiency run, the tidy table of a Malmquist run and the long table of a comparison.
}
\usage{
\method{print}{effsuite_eff}(x, digits = getOption("digits"), ...)
\method{summary}{effsuite_eff}(object, ...)
\method{print}{summary.effsuite_eff}(x, digits = getOption("digits"), ...)
\method{as.data.frame}{effsuite_eff}(x, row.names = NULL, optional = FALSE, ...)
\method{print}{effsuite_malmquist}(x, digits = getOption("digits"), ...)
\method{summary}{effsuite_malmquist}(object, ...)
\method{print}{summary.effsuite_malmquist}(x, digits = getOption("digits"), ...)
\method{as.data.frame}{effsuite_malmquist}(x, row.names = NULL, optional = FALSE, ...)
\method{print}{effsuite_compare}(x, digits = getOption("digits"), ...)
\method{summary}{effsuite_compare}(object, ...)
\method{print}{summary.effsuite_compare}(x, digits = getOption("digits"), ...)
\method{as.data.frame}{effsuite_compare}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
  \item{x, object}{A result.}
  \item{digits}{Significant digits shown.}
  \item{row.names, optional}{Not used.}
  \item{\dots}{Passed on to \code{print}.}
}
\value{\code{print}: \code{x}, invisibly. \code{summary}: an object with a \code{print}
method. \code{as.data.frame}: a data frame.}
\examples{
result <- eff(effsuite_example("hospitals.csv"), exclude = "region", measures = c("E1", "E2"))
print(result)
summary(result)
str(as.data.frame(result))
}
