# The shipped examples through the package give the command lines' files and numbers.

hospitals <- effsuite_example("hospitals.csv")
prices <- effsuite_example("hospital_prices.csv")
farms <- effsuite_example(sprintf("farms/farms%d.csv", 2019:2021))
farm_prices <- effsuite_example(sprintf("farms/farm_prices%d.csv", 2019:2021))

test_that("eff writes the command line's files and gives its numbers", {
  folder <- scratch_dir()
  cli <- file.path(folder, "cli")
  dir.create(cli)
  args <- c("--prices", prices, "--exclude", "region", "--group-by", "region", "--dgp",
            "vrs:inp", "--measures", "E1,E2,E3,E4,EC,EA,Eps1,Eps3", "--report",
            "reference,adjusted,super,slacks,shadow,optimal", "--average-unit")
  run_cli("effscope", c("run", hospitals, args, "--tidy", "tidy.csv"), cli)
  ours <- file.path(folder, "r")
  result <- eff(hospitals, prices = prices, exclude = "region", group = "region",
                measures = c("E1", "E2", "E3", "E4", "EC", "EA", "Eps1", "Eps3"),
                reports = c("reference", "adjusted", "super", "slacks", "shadow", "optimal"),
                average_unit = TRUE, write_to = ours, tidy = "tidy.csv", progress = FALSE)
  expect_same_files(cli, ours)
  expect_same_tidy(result$tidy, read_tidy(file.path(cli, "tidy.csv")))
  expect_setequal(normalizePath(result$files), normalizePath(list.files(ours, full.names = TRUE)))
  # The measures by unit, named as in the summary file, with a status per unit.
  expect_identical(names(result$scores)[1:3], c("E1", "E2", "E3"))
  expect_equal(result$scores["St Anne", "E1"], 0.734, tolerance = 5e-4 / 0.734)
  expect_true("AU" %in% rownames(result$scores))
  expect_true(any(endsWith(names(result$reports), "Slacks")))
  expect_identical(as.data.frame(result), result$scores)
})

test_that("a data frame gives the numbers of the data file", {
  folder <- scratch_dir()
  run_cli("effscope", c("run", hospitals, "--exclude", "region", "--measures", "E1,E2,E3",
                        "--dgp", "crs:outp", "--tidy", "t.csv"), folder)
  theirs <- read_tidy(file.path(folder, "t.csv"))
  # The variables' names differ by the role marks of the file's header only.
  theirs$variable <- sub("[-+]$", "", theirs$variable)
  frame <- hospitals_frame()
  result <- eff(frame, inputs = c("doctors", "nurses", "beds"),
                outputs = c("inpatients", "outpatients"), scale = "crs", orientation = "out",
                measures = c("E1", "E2", "E3"), progress = FALSE)
  expect_same_tidy(result$tidy, theirs)
  expect_true(all(result$scores$status == "ok"))
  # A matrix with units as row names gives the same scores.
  again <- eff(as.matrix(frame[, 1:5]), inputs = c("doctors", "nurses", "beds"),
               outputs = c("inpatients", "outpatients"), scale = "crs", orientation = "out",
               measures = c("E1", "E2", "E3"), progress = FALSE)
  expect_identical(again$scores, result$scores)
})

test_that("malmquist on the period files and on a long data frame equals the command line", {
  folder <- scratch_dir()
  run_cli("prodshift", c("run", farms, rbind("--prices", farm_prices), "--exclude", "region",
                         "--group-by", "region", "--model", "vrs:inp", "--decomposition",
                         "main,bias,scale,group", "--summaries", "panel,sample", "--tidy",
                         "t.csv"), folder)
  result <- malmquist(farms, prices = farm_prices, exclude = "region", group = "region",
                      decomposition = c("main", "bias", "scale", "group"),
                      summaries = c("panel", "sample"), progress = FALSE)
  expect_same_tidy(result$tidy, read_tidy(file.path(folder, "t.csv")))
  m <- malmquist_index(result, "M")
  expect_true("F01" %in% rownames(m) && any(startsWith(names(m), "M_Pool_")))

  long <- do.call(rbind, lapply(seq_along(farms), function(k) {
    frame <- utils::read.csv(farms[k], skip = 1, check.names = FALSE)
    names(frame) <- sub("[-+]$", "", names(frame))
    frame$year <- 2018 + k
    frame
  }))
  from_long <- malmquist(long, inputs = c("land", "labour"), outputs = c("grain", "milk"),
                         period = "year", unit = "farm", name = "farms", progress = FALSE)
  plain <- malmquist(farms, exclude = "region", progress = FALSE)
  expect_equal(unname(as.matrix(malmquist_index(from_long, "M"))),
               unname(as.matrix(malmquist_index(plain, "M"))), tolerance = 0)
})

test_that("compare_scores equals the command line", {
  scores <- effsuite_example("scores.csv")
  folder <- scratch_dir()
  run_cli("effcompare", c("run", scores, "--tidy", "t.csv"), folder)
  theirs <- read_tidy(file.path(folder, "t.csv"))
  frame <- utils::read.csv(scores, skip = 1, row.names = 1)
  ours <- compare_scores(frame)$tests
  expect_identical(ours$statistic, theirs$statistic)
  expect_identical(as_written(ours$value), theirs$value)
  pairs <- summary(compare_scores(frame))$pairs
  expect_equal(pairs["E1vrs vs E1crs", "P(D)"], 0.86, tolerance = 0.005 / 0.86)
  expect_identical(compare_scores(scores)$tests$value, theirs$value)
})

test_that("read_results gives back what the run gave", {
  folder <- scratch_dir()
  result <- eff(hospitals, exclude = "region", measures = c("E1", "E3"), reports = "slacks",
                write_to = folder, tidy = "tidy.csv", progress = FALSE)
  again <- read_results(folder)
  expect_identical(names(again$reports), names(result$reports))
  expect_equal(as_written(again$scores$E3), as_written(result$scores$E3))
  expect_error(read_results(file.path(folder, "none")), "no such")
})

test_that("the examples in the package are the suite's examples", {
  source <- Sys.getenv("EFFSUITE_SOURCE")
  skip_if(!nzchar(source), "the suite's source is not named")
  for (file in effsuite_example()) {
    expect_identical(readLines(effsuite_example(file)),
                     readLines(file.path(source, "examples", file)), info = file)
  }
})
