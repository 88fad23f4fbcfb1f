\name{eff_test}
\alias{eff_test}
\title{Test the model's specification}
\description{
Tests the main model (H0) against an alternate model (\code{effscope test}). Both models are
estimated on the data and on bootstrapped reference sets generated under the main model; the
ratio S2 = main efficiency / alternate efficiency is bootstrapped with them. The alternate model
starts as a copy of the main one.
}
\usage{
eff_test(data, inputs = NULL, outputs = NULL, scale = "vrs", orientation = "in",
         alt_scale = NULL, alt_orientation = NULL, alt_inputs = NULL, alt_outputs = NULL,
         alt_exclude = NULL, iterations = 2000, seed = 0, prices = NULL, obs = NULL,
         name = "data", write_to = NULL, progress = interactive(), ...)
}
\arguments{
  \item{data, inputs, outputs, scale, orientation, prices, obs, name, write_to, progress}{As in
    \code{\link{eff}}.}
  \item{alt_scale, alt_orientation}{The alternate model's scale type and orientation
    (\code{--alt-dgp}); one given alone keeps the main model's other.}
  \item{alt_inputs, alt_outputs, alt_exclude}{Variables made inputs, outputs or left out in the
    alternate model.}
  \item{iterations, seed}{As in \code{\link{eff_boot}}.}
  \item{\dots}{Further options of \code{effscope test} (\code{alt_fixed}, \code{procedure},
    \code{threads}, \dots).}
}
\value{
An object of class \code{c("effsuite_test", "effsuite_eff")}: the list of \code{\link{eff}}
and the data frames \code{main}, \code{alt} and \code{s2}, the bootstrap tables of the main
model's efficiencies, the alternate model's and their ratio S2 by unit (the files
"Main Boot Boot.csv", "Alt Boot Boot.csv" and "S2 Boot Boot.csv").
}
\examples{
test <- eff_test(effsuite_example("hospitals.csv"), exclude = "region", alt_scale = "crs",
                 iterations = 40, seed = 11, progress = FALSE)
head(test$s2[, c("Estimate", "CorrEst", "Lo0.025", "Up0.025")])
}
