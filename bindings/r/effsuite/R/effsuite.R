# The analyses: eff, eff_boot, eff_test (effscope), malmquist (prodshift), compare_scores
# (effcompare) and read_results.

.tidy_frame <- function(tidy) {
  data.frame(unit = as.character(tidy$unit), group = as.character(tidy$group),
             model = as.character(tidy$model), quantity = as.character(tidy$quantity),
             variable = as.character(tidy$variable), value = as.double(tidy$value),
             stringsAsFactors = FALSE)
}

# One table of the tidy table, units by `column` (variable or quantity), in the run's order.
.wide <- function(rows, column) {
  units <- unique(rows$unit)
  columns <- unique(rows[[column]])
  table <- matrix(NA_real_, length(units), length(columns))
  table[cbind(match(rows$unit, units), match(rows[[column]], columns))] <- rows$value
  frame <- as.data.frame(table)
  names(frame) <- columns
  rownames(frame) <- units
  frame
}

.table <- function(tidy, model, quantity = NULL) {
  rows <- tidy[tidy$model == model, , drop = FALSE]
  if (is.null(quantity)) return(.wide(rows, "quantity"))
  .wide(rows[rows$quantity == quantity, , drop = FALSE], "variable")
}

.efficiency_result <- function(tidy, messages, files, class = "effsuite_eff") {
  scores <- .table(tidy, "Summary")
  if (ncol(scores)) {
    gaps <- is.na(as.matrix(scores))
    scores$status <- vapply(seq_len(nrow(scores)), function(i) {
      if (any(gaps[i, ])) paste("missing", paste(names(scores)[gaps[i, ]], collapse = ","))
      else "ok"
    }, "")
  }
  reports <- list()
  boot <- list()
  for (model in setdiff(unique(tidy$model), "Summary")) {
    for (quantity in unique(tidy$quantity[tidy$model == model])) {
      if (model == "Bootstrap") boot[[quantity]] <- .table(tidy, model, quantity)
      else reports[[paste(model, quantity)]] <- .table(tidy, model, quantity)
    }
  }
  structure(list(scores = scores, reports = reports, boot = boot, tidy = tidy,
                 warnings = messages, files = files), class = class)
}

.malmquist_result <- function(tidy, messages, files) {
  indices <- list()
  boot <- list()
  efficiencies <- list()
  for (model in unique(tidy$model)) {
    for (quantity in unique(tidy$quantity[tidy$model == model])) {
      key <- paste(model, quantity)
      table <- .table(tidy, model, quantity)
      if (startsWith(model, "Bootstrap ")) boot[[sub("^Bootstrap ", "", key)]] <- table
      else if (startsWith(model, "Period ")) efficiencies[[key]] <- table
      else indices[[key]] <- table
    }
  }
  structure(list(indices = indices, boot = boot, efficiencies = efficiencies, tidy = tidy,
                 warnings = messages, files = files), class = "effsuite_malmquist")
}

.effscope <- function(command, data, inputs, outputs, options, prices, obs, name, write_to,
                      progress) {
  inputs <- .names(inputs)
  outputs <- .names(outputs)
  alt <- unlist(lapply(c("alt_inputs", "alt_outputs", "alt_fixed", "alt_not_fixed"),
                       function(key) .names(options[[key]])))
  extra <- c(.names(options$group), .names(options$environment), setdiff(alt, c(inputs, outputs)))
  scratch <- tempfile("effsuite-data-")
  dir.create(scratch)
  on.exit(unlink(scratch, recursive = TRUE), add = TRUE)
  path <- .data_file(data, list(`an input` = inputs, `an output` = outputs), extra, scratch,
                     name, "data")
  direction <- options$direction
  if (is.character(direction) && length(direction) == 1 &&
      direction %in% c("in", "out", "both", "mean")) {
    direction <- NULL
  } else {
    options$direction <- NULL
  }
  output_prices <- options$output_prices
  options$output_prices <- NULL
  files <- list(prices = .side_file(prices, "prices", scratch, name),
                obs = .side_file(obs, "obs", scratch, name),
                output_prices = .side_file(output_prices, "output_prices", scratch, name),
                direction = .side_file(direction, "direction", scratch, name))
  files <- files[!vapply(files, is.null, logical(1))]
  keywords <- c(list(inputs = if (length(inputs)) inputs, outputs = if (length(outputs)) outputs),
                files, options)
  args <- c(sub("^effscope ", "", command), path, .arguments(command, keywords))
  names <- character()
  for (key in names(files)) {
    if (!is.null(files[[key]]) && startsWith(files[[key]], scratch))
      names[files[[key]]] <- paste("the", key, "table")
  }
  if (startsWith(path, scratch)) names[path] <- "the data"
  .run("effscope", args, write_to, progress, names)
}

eff <- function(data, inputs = NULL, outputs = NULL, scale = "vrs", orientation = "in",
                measures = "E1", prices = NULL, fixed = NULL, group = NULL, obs = NULL,
                reports = NULL, threads = 0, average_unit = FALSE, exclude = NULL,
                name = "data", write_to = NULL, progress = interactive(), ...) {
  options <- c(list(scale = scale, orientation = orientation, measures = .names(measures),
                    fixed = if (length(fixed)) .names(fixed), group = group,
                    reports = if (length(reports)) .names(reports), threads = threads,
                    average_unit = if (isTRUE(average_unit)) TRUE,
                    exclude = if (length(exclude)) .names(exclude)), list(...))
  run <- .effscope("effscope run", data, inputs, outputs, options, prices, obs, name, write_to,
                   progress)
  .efficiency_result(.tidy_frame(run$result$tidy), run$messages, run$files)
}

eff_boot <- function(data, inputs = NULL, outputs = NULL, iterations = 2000,
                     procedure = "smoothed", sample_share = NULL, smoothing = NULL, seed = 0,
                     ...) {
  eff(data, inputs, outputs, bootstrap = TRUE, iterations = iterations, procedure = procedure,
      sample_share = sample_share, smoothing = smoothing, seed = seed, ...)
}

eff_test <- function(data, inputs = NULL, outputs = NULL, scale = "vrs", orientation = "in",
                     alt_scale = NULL, alt_orientation = NULL, alt_inputs = NULL,
                     alt_outputs = NULL, alt_exclude = NULL, iterations = 2000, seed = 0,
                     prices = NULL, obs = NULL, name = "data", write_to = NULL,
                     progress = interactive(), ...) {
  if (is.null(alt_scale) && !is.null(alt_orientation)) alt_scale <- scale
  if (is.null(alt_orientation) && !is.null(alt_scale)) alt_orientation <- orientation
  options <- c(list(scale = scale, orientation = orientation, alt_scale = alt_scale,
                    alt_orientation = alt_orientation,
                    alt_inputs = if (length(alt_inputs)) .names(alt_inputs),
                    alt_outputs = if (length(alt_outputs)) .names(alt_outputs),
                    alt_exclude = if (length(alt_exclude)) .names(alt_exclude),
                    iterations = iterations, seed = seed), list(...))
  run <- .effscope("effscope test", data, inputs, outputs, options, prices, obs, name, write_to,
                   progress)
  result <- .efficiency_result(.tidy_frame(run$result$tidy), run$messages, run$files,
                               class = c("effsuite_test", "effsuite_eff"))
  for (table in run$result$tables) {
    frame <- as.data.frame(table$values)
    names(frame) <- table$columns
    rownames(frame) <- table$rows
    result[[c(Main = "main", Alt = "alt", S2 = "s2")[[table$name]]]] <- frame
  }
  result
}

# The periods of a panel as a list of tables or paths, named by the periods' labels (no names
# for a vector of paths).
.periods <- function(panel, period, unit, what) {
  if (is.data.frame(panel)) {
    for (column in c(period, unit)) {
      if (!column %in% names(panel))
        .error(sprintf("%s: there is no column '%s'; name the period and unit columns with period = and unit =",
                       what, column), data = TRUE)
    }
    labels <- sort(unique(panel[[period]]))
    out <- lapply(labels, function(label) {
      rows <- panel[!is.na(panel[[period]]) & panel[[period]] == label, , drop = FALSE]
      units <- as.character(rows[[unit]])
      if (anyDuplicated(units))
        .error(sprintf("%s: unit '%s' appears twice in period %s", what,
                       units[anyDuplicated(units)], label), data = TRUE)
      table <- rows[, setdiff(names(rows), c(period, unit)), drop = FALSE]
      rownames(table) <- units
      table
    })
    names(out) <- as.character(labels)
    return(out)
  }
  if (is.list(panel) && !is.null(names(panel))) return(panel)
  if (is.character(panel)) return(as.list(panel))
  .error(sprintf("%s: give a long data frame, a named list of period data frames or the period files' paths, not %s",
                 what, class(panel)[1]), data = TRUE)
}

malmquist <- function(panel, inputs = NULL, outputs = NULL, period = "year", unit = "farm",
                      scale = "vrs", orientation = "in", reference = NULL, prices = NULL,
                      group = NULL, exclude = NULL, name = "panel", write_to = NULL,
                      progress = interactive(), ...) {
  inputs <- .names(inputs)
  outputs <- .names(outputs)
  options <- list(...)
  periods <- .periods(panel, period, unit, "panel")
  price_periods <- if (!is.null(prices)) .periods(prices, period, unit, "prices") else list()
  if (length(price_periods) && length(price_periods) != length(periods))
    .error(sprintf("prices: %d periods of prices for %d periods of data", length(price_periods),
                   length(periods)), data = TRUE)
  for (label in names(periods)) {
    table <- periods[[label]]
    if (!.is_path(table) && NROW(table) < 2)
      .error(sprintf("panel: period %s has %d unit(s); a period needs at least two", label,
                     NROW(table)), data = TRUE)
  }
  scratch <- tempfile("effsuite-data-")
  dir.create(scratch)
  on.exit(unlink(scratch, recursive = TRUE), add = TRUE)
  paths <- character()
  labels <- character()
  for (k in seq_along(periods)) {
    label <- names(periods)[k]
    table <- periods[[k]]
    if (.is_path(table)) {
      paths <- c(paths, normalizePath(table, mustWork = FALSE))
      next
    }
    paths <- c(paths, .data_file(table, list(`an input` = inputs, `an output` = outputs),
                                 .names(group), scratch, paste0(name, label),
                                 paste("period", label)))
    labels <- c(labels, label)
  }
  price_paths <- character()
  for (k in seq_along(price_periods)) {
    label <- names(price_periods)[k]
    table <- price_periods[[k]]
    if (.is_path(table)) {
      price_paths <- c(price_paths, normalizePath(table, mustWork = FALSE))
      next
    }
    frame <- .table_from(table, paste("prices of period", label))
    .check_table(frame, names(frame), paste("prices of period", label))
    price_paths <- c(price_paths, file.path(scratch, paste0(.safe(name), " prices", label, ".csv")))
    .write_table(frame, names(frame), price_paths[length(price_paths)],
                 paste(name, "prices", label))
  }
  if (length(labels) && is.null(options$labels)) {
    if (length(labels) != length(paths))
      .error("panel: give every period as a table, or every one as a file", data = TRUE)
    # The programs take the labels in the sorted order of the files' paths.
    options$labels <- labels[order(paths, method = "radix")]
  }
  keywords <- c(list(inputs = if (length(inputs)) inputs, outputs = if (length(outputs)) outputs,
                     scale = scale, orientation = orientation, reference = reference,
                     group = group, exclude = if (length(exclude)) .names(exclude),
                     prices = if (length(price_paths)) price_paths), options)
  args <- c("run", paths, .arguments("prodshift run", keywords))
  names <- character()
  for (k in seq_along(labels)) names[paths[k]] <- paste("the table of period", labels[k])
  run <- .run("prodshift", args, write_to, progress, names)
  .malmquist_result(.tidy_frame(run$result$tidy), run$messages, run$files)
}

compare_scores <- function(scores, columns = NULL, name = "scores", write_to = NULL) {
  if (.is_path(scores)) {
    path <- normalizePath(scores, mustWork = FALSE)
    tidy_path <- tempfile("effsuite-tidy-", fileext = ".csv")
    on.exit(unlink(tidy_path), add = TRUE)
    run <- .run("effcompare", c("run", path, "--tidy", tidy_path), NULL, NULL)
    tests <- .read_tidy(tidy_path)
    files <- if (!is.null(write_to)) .run("effcompare", c("run", path), write_to, NULL)$files
             else character()
    return(structure(list(tests = tests, warnings = run$messages, files = files),
                     class = "effsuite_compare"))
  }
  table <- .table_from(scores, "scores")
  names <- if (length(columns)) .names(columns) else names(table)
  .check_table(table, names, "scores")
  values <- matrix(0, nrow(table), length(names))
  for (j in seq_along(names)) values[, j] <- as.double(table[[names[j]]])
  found <- tryCatch(core_compare(values, names, rownames(table), name),
                    error = function(e) .error(conditionMessage(e), data = TRUE))
  for (message in found$messages) warning(message, call. = FALSE)
  files <- character()
  if (!is.null(write_to)) {
    scratch <- tempfile("effsuite-data-")
    dir.create(scratch)
    on.exit(unlink(scratch, recursive = TRUE), add = TRUE)
    path <- file.path(scratch, paste0(.safe(name), ".csv"))
    .write_table(table, names, path, name)
    files <- .run("effcompare", c("run", path), write_to, NULL)$files
  }
  structure(list(tests = found$tests, warnings = found$messages, files = files),
            class = "effsuite_compare")
}

.tidy_header <- "unit,group,model,quantity,variable,value"

.read_tidy <- function(path) {
  # Every column as text; the values are read by R's own reading of numbers.
  tidy <- utils::read.csv(path, colClasses = "character", na.strings = character(),
                          encoding = "UTF-8", check.names = FALSE)
  value <- tidy$value
  tidy$value <- NA_real_
  tidy$value[value != ""] <- as.double(value[value != ""])
  tidy
}

read_results <- function(folder) {
  path <- folder
  if (dir.exists(path)) {
    found <- character()
    for (entry in sort(list.files(path, pattern = "\\.csv$", ignore.case = TRUE))) {
      first <- readLines(file.path(path, entry), n = 1, warn = FALSE, encoding = "UTF-8")
      if (length(first) && sub("^\ufeff", "", trimws(first)) == .tidy_header)
        found <- c(found, file.path(path, entry))
    }
    if (length(found) != 1)
      .error(sprintf("%s: %s tidy results file (a run writes one with --tidy FILE)%s", path,
                     if (length(found)) "more than one" else "no",
                     if (length(found)) paste0(": ", paste(found, collapse = ", ")) else ""))
    path <- found
  } else if (!file.exists(path)) {
    .error(sprintf("%s: no such folder or file", path))
  }
  tidy <- .read_tidy(path)
  if ("Summary" %in% tidy$model) return(.efficiency_result(tidy, character(), character()))
  .malmquist_result(tidy, character(), character())
}

keyword_table <- function() core_keyword_table()

malmquist_index <- function(x, code = "M") {
  keys <- names(x$indices)
  key <- keys[startsWith(keys, "Panel ") & endsWith(keys, paste0(" ", code))]
  if (!length(key))
    .error(sprintf("no panel table of index '%s'; the run has: %s", code,
                   paste(keys, collapse = ", ")))
  x$indices[[key[1]]]
}

effsuite_example <- function(file = NULL) {
  folder <- system.file("extdata", package = "effsuite", mustWork = TRUE)
  if (is.null(file)) return(sort(list.files(folder, recursive = TRUE)))
  path <- file.path(folder, file)
  if (!all(file.exists(path))) .error(sprintf("no example file '%s'", file[!file.exists(path)][1]))
  path
}
