\name{malmquist}
\alias{malmquist}
\alias{malmquist_index}
\title{Malmquist productivity indices of a panel}
\description{
\code{malmquist} computes the Malmquist indices of a panel and their decompositions
(\code{prodshift run}), optionally bootstrapped; \code{malmquist_index} picks one index family's
panel table from its result.
}
\usage{
malmquist(panel, inputs = NULL, outputs = NULL, period = "year", unit = "farm",
          scale = "vrs", orientation = "in", reference = NULL, prices = NULL,
          group = NULL, exclude = NULL, name = "panel", write_to = NULL,
          progress = interactive(), ...)

malmquist_index(x, code = "M")
}
\arguments{
  \item{panel}{A long data frame with a period column and a unit column; or a named list of one
    data frame per period (named by the period's label, units as row names); or the period
    files' paths.}
  \item{inputs, outputs}{As in \code{\link{eff}}.}
  \item{period, unit}{The period and unit columns of a long data frame.}
  \item{scale}{\code{"vrs"}, \code{"nirs"} or \code{"crs"} (\code{--model SCALE:ORIENT}).}
  \item{orientation}{\code{"in"}, \code{"out"} or \code{"cost"} (which needs \code{prices}).}
  \item{reference}{\code{"pooled"} or \code{"base"} (\code{--reference}); \code{"base"} with
    \code{base_period}.}
  \item{prices}{Input prices per period, in the same form as \code{panel}.}
  \item{group}{The grouping column (\code{--group-by}).}
  \item{exclude}{Columns to leave out (\code{--exclude}).}
  \item{name}{The prefix of the period files' names (the periods' labels follow it).}
  \item{write_to, progress}{As in \code{\link{eff}}.}
  \item{\dots}{Further options of \code{prodshift run}: \code{profile}, \code{base_period},
    \code{reports}, \code{summaries}, \code{decomposition}, \code{bootstrap},
    \code{iterations}, \code{seed}, \dots (see \code{\link{keyword_table}}).}
  \item{x}{A result of \code{malmquist} or \code{\link{read_results}}.}
  \item{code}{An index family's code: \code{"M"}, \code{"EC"}, \code{"TC"}, \dots}
}
\value{
\code{malmquist}: an object of class \code{effsuite_malmquist}, a list with \code{indices} (each
index family's table by unit, keyed \code{"<Panel|Sample> <assumptions> <code>"}, columns named
as in the index files, e.g. \code{M_Pool_2019_2020}), \code{boot} (after a bootstrap),
\code{efficiencies} (the cross-period efficiencies of each period), \code{tidy},
\code{warnings} and \code{files}. \code{malmquist_index}: a data frame by unit.
}
\examples{
farms <- effsuite_example(sprintf("farms/farms\%d.csv", 2019:2021))
result <- malmquist(farms, exclude = "region")
malmquist_index(result, "M")

# The same panel as one long data frame.
long <- do.call(rbind, lapply(2019:2021, function(year) {
  frame <- read.csv(effsuite_example(sprintf("farms/farms\%d.csv", year)), skip = 1,
                    check.names = FALSE)
  names(frame) <- sub("[-+]$", "", names(frame))
  cbind(year = year, frame)
}))
boot <- malmquist(long, inputs = c("land", "labour"), outputs = c("grain", "milk"),
                  period = "year", unit = "farm", bootstrap = TRUE, iterations = 40,
                  seed = 1, progress = FALSE)
names(boot$boot)
}
