# Bootstraps by seed, the model test, interrupts and bad data.

frame <- hospitals_frame()
io <- list(inputs = c("doctors", "nurses", "beds"), outputs = c("inpatients", "outpatients"))

test_that("a bootstrap is reproducible by seed for any number of threads", {
  run <- function(seed, threads) {
    eff_boot(frame, io$inputs, io$outputs, measures = c("E1", "E3"), iterations = 60,
             seed = seed, threads = threads, progress = FALSE)
  }
  one <- run(2025, 1)
  two <- run(2025, 2)
  other <- run(7, 2)
  expect_setequal(names(one$boot), c("E1", "E3"))
  expect_identical(one$boot, two$boot)
  expect_false(identical(one$boot$E1$CorrEst, other$boot$E1$CorrEst))
  st_anne <- one$boot$E1["St Anne", ]
  expect_true(st_anne$`Lo0.025` <= st_anne$CorrEst && st_anne$CorrEst <= st_anne$`Up0.025`)
})

test_that("eff_test writes the command line's files and gives the three tables", {
  hospitals <- effsuite_example("hospitals.csv")
  folder <- scratch_dir()
  cli <- file.path(folder, "cli")
  dir.create(cli)
  run_cli("effscope", c("test", hospitals, "--exclude", "region", "--alt-dgp", "crs:inp",
                        "--iterations", "40", "--seed", "11"), cli)
  result <- eff_test(hospitals, exclude = "region", alt_scale = "crs", iterations = 40,
                     seed = 11, write_to = file.path(folder, "r"), progress = FALSE)
  expect_same_files(cli, file.path(folder, "r"))
  for (table in list(result$main, result$alt, result$s2))
    expect_true("St Anne" %in% rownames(table) && "CorrEst" %in% names(table))
  # S2 = main / alternate efficiency: vrs scores are at least the crs ones.
  expect_true(all(stats::na.omit(result$s2$Estimate) >= 1 - 1e-12))
  expect_equal(nrow(result$s2), 22)
})

test_that("progress reaches the callback, and an error in it stops the run as an R error", {
  seen <- integer()
  # Progress is looked at ten times a second: a run of a few seconds.
  eff_boot(frame, io$inputs, io$outputs, iterations = 10000, seed = 1,
           measures = c("E1", "E3"), progress = function(done, total) seen <<- c(seen, total))
  expect_true(length(seen) > 0 && all(seen == 10000))
  expect_error(eff_boot(frame, io$inputs, io$outputs, iterations = 10000, seed = 1,
                        progress = function(done, total) stop("enough")),
               "progress function failed: enough")
})

test_that("an interrupt stops a bootstrap between iterations as R's interrupt, and R goes on", {
  skip_on_os("windows")
  # A child R sends itself SIGINT while a long bootstrap runs: the call ends with R's interrupt
  # condition, soon, and R goes on. (A second signal that comes while R unwinds the first reaches
  # R's own top level, which ends a script; an interactive session goes back to its prompt.)
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(effsuite)",
    sprintf("frame <- utils::read.csv('%s', skip = 1, row.names = 1)",
            effsuite_example("hospitals.csv")),
    "frame$region <- NULL",
    "pid <- Sys.getpid()",
    "system(sprintf('(sleep 0.3; kill -INT %d) >/dev/null 2>&1 &', pid))",
    "start <- Sys.time()",
    "got <- tryCatch({",
    "  eff_boot(frame, iterations = 10000, seed = 3, threads = 1, progress = FALSE,",
    "           measures = c('E1', 'E3'))",
    "  'finished'",
    "}, interrupt = function(e) paste('interrupted', as.double(Sys.time() - start, units = 'secs')))",
    "cat(got, '\\n')"), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = TRUE)
  expect_match(out[length(out)], "^interrupted ")
  expect_lt(as.double(strsplit(out[length(out)], " ")[[1]][2]), 30)
})

test_that("bad data give R errors naming the column and the unit", {
  bad <- frame
  bad$nurses <- as.character(bad$nurses)
  bad["Riverside", "nurses"] <- "n/a"
  inf <- frame
  inf["North Valley", "beds"] <- Inf
  missing <- frame
  missing["St Anne", "doctors"] <- NA
  cases <- list(
    list(bad, "the value 'n/a' of variable 'nurses' for unit 'Riverside' is not a number"),
    list(inf, "variable 'beds' for unit 'North Valley' is not a finite number"),
    list(missing, "variable 'doctors' for unit 'St Anne' is not a finite number"))
  for (case in cases) {
    expect_error(eff(case[[1]], io$inputs, io$outputs, progress = FALSE), case[[2]],
                 fixed = TRUE, class = "effsuite_data_error")
  }
  expect_error(eff(frame, c("doctors", "beds"), c("beds", "inpatients")),
               "column 'beds' is named as an input and as an output", class = "effsuite_error")
  expect_error(eff(frame, "doctor", "inpatients"), "there is no column 'doctor'")
  twice <- as.matrix(frame[, 1:5])
  rownames(twice)[2] <- rownames(twice)[1]
  expect_error(eff(twice, io$inputs, io$outputs), "unit 'St Anne' appears twice")
  # The programs' own checks and options come back with their messages.
  negative <- frame
  negative["Riverside", "doctors"] <- -1
  expect_error(eff(negative, io$inputs, io$outputs, progress = FALSE), "Riverside",
               class = "effsuite_data_error")
  expect_error(eff(frame, io$inputs, io$outputs, scale = "big"), "big",
               class = "effsuite_data_error")
  expect_error(eff(frame, io$inputs, io$outputs, no_such_option = 1), "no_such_option")
  one_unit <- data.frame(year = c(1, 1, 2), farm = c("a", "b", "a"), x = 1:3, y = 1:3)
  expect_error(malmquist(one_unit, "x", "y"), "period 2 has 1 unit(s)", fixed = TRUE)
})
