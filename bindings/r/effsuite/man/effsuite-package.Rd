\name{effsuite-package}
\alias{effsuite-package}
\alias{effsuite}
\docType{package}
\title{Nonparametric Efficiency and Productivity Analysis}
\description{
The functions run the suite's own programs in process over its shared core library:
\code{\link{eff}}, \code{\link{eff_boot}} and \code{\link{eff_test}} run effscope,
\code{\link{malmquist}} runs prodshift and \code{\link{compare_scores}} the comparison tests of
effcompare. Their arguments are the command lines' options in R's spelling (\code{scale = "vrs"}
for the scale type, \code{measures = c("E1", "E3")} for \code{--measures E1,E3},
\code{sample_share = 80} for \code{--sample-share 80}; see \code{\link{keyword_table}}), read
and checked by the programs' own parsers. The results come back as data frames with the units as
row names and the columns named as the programs' files name them. Nothing is written to disk
unless \code{write_to} names a folder: then the run writes there exactly the files the command
line writes.

Errors are R errors of class \code{effsuite_error} carrying the program's message (bad data and
wrong options also of class \code{effsuite_data_error}); a missing value is \code{NA} and a
warning names the units without a value. An interrupt (Esc or Ctrl-C) stops a bootstrap between
iterations.
}
\seealso{\code{\link{eff}}, \code{\link{malmquist}}, \code{\link{compare_scores}},
\code{\link{read_results}}}
\examples{
result <- eff(effsuite_example("hospitals.csv"), exclude = "region", measures = c("E1", "E3"))
result
}
\keyword{package}
