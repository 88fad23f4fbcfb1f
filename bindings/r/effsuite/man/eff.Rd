\name{eff}
\alias{eff}
\alias{eff_boot}
\title{Efficiency of every unit, and its bootstrap}
\description{
\code{eff} measures the efficiency of every unit (\code{effscope run}); \code{eff_boot}
bootstraps the measures (\code{effscope run --bootstrap}) with the same arguments and the
bootstrap's.
}
\usage{
eff(data, inputs = NULL, outputs = NULL, scale = "vrs", orientation = "in",
    measures = "E1", prices = NULL, fixed = NULL, group = NULL, obs = NULL,
    reports = NULL, threads = 0, average_unit = FALSE, exclude = NULL,
    name = "data", write_to = NULL, progress = interactive(), ...)

eff_boot(data, inputs = NULL, outputs = NULL, iterations = 2000,
         procedure = "smoothed", sample_share = NULL, smoothing = NULL, seed = 0, ...)
}
\arguments{
  \item{data}{A data frame or numeric matrix with one row per unit (the row names name the
    units) and one column per variable; or the path of a data file as the command line reads it
    (a title line, then a header line).}
  \item{inputs, outputs}{Character vectors: the input and output columns (\code{--input},
    \code{--output}). Without them the programs' own rule applies: a name ending in "-" is an
    input, in "+" an output, otherwise the first column is the input and the others are
    outputs.}
  \item{scale}{The scale type: \code{"fdh"}, \code{"vrs"}, \code{"nirs"} or \code{"crs"}
    (\code{--dgp SCALE:ORIENT}).}
  \item{orientation}{\code{"in"} or \code{"out"}.}
  \item{measures}{Measure codes (\code{--measures}): E1, E2, E3, E4, E5, EC, EA, EO, LA, Slack,
    Eps1, Eps2, Eps3, G, D, ER, ERA, OM, OA, EP. EC, EA and EO need \code{prices}; ER and ERA
    need \code{output_prices}; EP, the Nerlovian profit inefficiency, needs both.}
  \item{prices}{Input prices, one column per input named like it: a data frame or a file's path
    (\code{--prices}).}
  \item{fixed}{Fixed (non-discretionary) variables (\code{--fixed}).}
  \item{group}{The grouping column (\code{--group-by}).}
  \item{obs}{Observations measured against \code{data}: a data frame or a path (\code{--obs}).}
  \item{reports}{Reports (\code{--report}): reference, adjusted, super, torgersen, slacks,
    shadow, optimal, lambda.}
  \item{threads}{Solver threads, 0 for every core; the results do not depend on it.}
  \item{average_unit}{Add the average unit and the group average units
    (\code{--average-unit}).}
  \item{exclude}{Columns to leave out (\code{--exclude}).}
  \item{name}{The data set's name, which names the result files.}
  \item{write_to}{A folder: write the command line's files there. Nothing is written without
    it.}
  \item{progress}{\code{TRUE} for a text progress bar while a bootstrap runs (the default in an
    interactive session), \code{FALSE} for none, or a function called as
    \code{progress(done, total)}.}
  \item{iterations}{Bootstrap iterations, 20 to 10000 (\code{--iterations}).}
  \item{procedure}{\code{"smoothed"} (the homogeneous smoothed bootstrap) or
    \code{"subsample"} (\code{--procedure}).}
  \item{sample_share}{Subsample size in \% of the reference units (\code{--sample-share},
    default 90).}
  \item{smoothing}{Smoothing factor in \% (\code{--smoothing}, default 100).}
  \item{seed}{Seed of the random draws; 0 takes one from the clock. The same seed gives the
    same results for any number of threads.}
  \item{\dots}{Further options of \code{effscope run} in R's spelling, e.g.
    \code{tidy = "tidy.csv"} with \code{write_to}; see \code{\link{keyword_table}}. For
    \code{eff_boot}, the arguments of \code{eff}.}
}
\value{
An object of class \code{effsuite_eff}, a list with
  \item{scores}{A data frame, one row per unit (and average unit), one column per measure named
    as in the summary file (\code{E1}, \code{E3}, \dots), \code{NA} where a unit has no value,
    and the column \code{status}: \code{"ok"}, or \code{"missing "} and the measures the unit
    has no value of.}
  \item{reports}{A named list of data frames, units by variables, keyed
    \code{"<model> <quantity>"} (e.g. \code{"vrs inputsaving Slacks"}).}
  \item{boot}{After a bootstrap, each measure's table (Estimate, CorrEst, Bias, \dots, Lo0.025,
    Up0.025, \dots, N) by unit, keyed by the measure.}
  \item{tidy}{Every number of the run as one long data frame with the columns unit, group,
    model, quantity, variable and value (the command line's \code{--tidy} file).}
  \item{warnings}{The run's messages.}
  \item{files}{The files written (with \code{write_to}).}
It has \code{print}, \code{summary} and \code{as.data.frame} methods
(\code{\link{effsuite-results}}).
}
\seealso{\code{\link{eff_test}}, \code{\link{read_results}}, \code{\link{keyword_table}}}
\examples{
hospitals <- read.csv(effsuite_example("hospitals.csv"), skip = 1, row.names = 1,
                      check.names = FALSE)
names(hospitals) <- sub("[-+]$", "", names(hospitals))
result <- eff(hospitals, inputs = c("doctors", "nurses", "beds"),
              outputs = c("inpatients", "outpatients"), scale = "crs",
              measures = c("E1", "E3"), reports = "slacks")
head(result$scores)
summary(result)
names(result$reports)

boot <- eff_boot(hospitals, inputs = c("doctors", "nurses", "beds"),
                 outputs = c("inpatients", "outpatients"), iterations = 100, seed = 2025,
                 progress = FALSE)
head(boot$boot$E1[, c("Estimate", "CorrEst", "Lo0.025", "Up0.025")])
}
