/*
 * Turns the bindings' keyword arguments into command-line arguments by looking each keyword up in
 * one static table of name, option, kind and accepting commands. KeywordArguments walks the
 * keywords in the order given and emits each option at once according to its kind. The two halves
 * of every SCALE:ORIENT option are collected instead and appended at the end, after a missing half
 * is filled from the main model or a default. Only the shape is checked; values pass unchecked to
 * the program's parser.
 */
#include "shared/cli/Keywords.h"

#include <map>
#include <sstream>

#include "shared/cli/CliCommon.h"

namespace {

constexpr const char* kScope = "effscope run,effscope test";
constexpr const char* kRun = "effscope run";
constexpr const char* kTest = "effscope test";
constexpr const char* kMalm = "prodshift run";
constexpr const char* kBoot = "effscope run,effscope test,prodshift run";

using K = TKeywordKind;

// Exact match against one comma-separated item, so "effscope" alone matches nothing, and "effscope
// run" does not match "effscope test".
bool Takes(const TKeyword& keyword, const std::string& command) {
  std::stringstream list(keyword.commands);
  std::string item;
  while (std::getline(list, item, ','))
    if (item == command) return true;
  return false;
}

}  // namespace

const std::vector<TKeyword>& KeywordTable() {
  // Built once, on the first call. A name may occur in several rows for different commands: scale
  // is --dgp for effscope and --model for prodshift run. So a name alone does not pick a row.
  static const std::vector<TKeyword> table = {
      // The variables' roles and marks.
      {"inputs", "--input", K::kEach, "effscope run,effscope test,prodshift run"},
      {"outputs", "--output", K::kEach, "effscope run,effscope test,prodshift run"},
      {"exclude", "--exclude", K::kEach, "effscope run,effscope test,prodshift run"},
      {"fixed", "--fixed", K::kEach, "effscope run,effscope test,prodshift run"},
      {"group", "--group-by", K::kValue, "effscope run,effscope test,prodshift run"},
      {"environment", "--environment", K::kEach, kRun},
      // effscope's model and run.
      {"obs", "--obs", K::kFile, kScope},
      {"prices", "--prices", K::kFile, kScope},
      {"scale", "--dgp", K::kScale, kScope},
      {"orientation", "--dgp", K::kOrientation, kScope},
      {"average_unit", "--average-unit", K::kFlag, kScope},
      {"measures", "--measures", K::kList, kRun},
      {"reports", "--report", K::kList, kRun},
      {"bootstrap", "--bootstrap", K::kFlag, kRun},
      {"output_prices", "--output-prices", K::kFile, kRun},
      {"direction", "--direction", K::kFile, kRun},
      {"order_m", "--order-m", K::kValue, kRun},
      {"order_alpha", "--order-alpha", K::kValue, kRun},
      {"second_stage", "--second-stage", K::kValue, kRun},
      {"first_iterations", "--first-iterations", K::kValue, kRun},
      // effscope's model test: the alternate model.
      {"alt_inputs", "--alt-input", K::kEach, kTest},
      {"alt_outputs", "--alt-output", K::kEach, kTest},
      {"alt_exclude", "--alt-exclude", K::kEach, kTest},
      {"alt_fixed", "--alt-fixed", K::kEach, kTest},
      {"alt_not_fixed", "--alt-not-fixed", K::kEach, kTest},
      {"alt_scale", "--alt-dgp", K::kScale, kTest},
      {"alt_orientation", "--alt-dgp", K::kOrientation, kTest},
      // prodshift's run.
      {"scale", "--model", K::kScale, kMalm},
      {"orientation", "--model", K::kOrientation, kMalm},
      {"reference", "--reference", K::kValue, kMalm},
      {"profile", "--profile", K::kValue, kMalm},
      {"base_period", "--base-period", K::kValue, kMalm},
      {"reports", "--report", K::kList, kMalm},
      {"summaries", "--summaries", K::kList, kMalm},
      {"decomposition", "--decomposition", K::kList, kMalm},
      {"no_average_unit", "--no-average-unit", K::kFlag, kMalm},
      {"prices", "--prices", K::kEach, kMalm},
      {"labels", "--labels", K::kList, kMalm},
      {"debug_files", "--debug-files", K::kFlag, kMalm},
      {"bootstrap", "--bootstrap", K::kFlag, kMalm},
      // The bootstrap, and the run.
      {"procedure", "--procedure", K::kValue, kBoot},
      {"iterations", "--iterations", K::kValue, kBoot},
      {"sample_share", "--sample-share", K::kValue, kBoot},
      {"smoothing", "--smoothing", K::kValue, kBoot},
      {"smoother", "--smoother", K::kValue, kBoot},
      {"bandwidth", "--bandwidth", K::kValue, kBoot},
      {"interval_scale", "--interval-scale", K::kValue, kBoot},
      {"seed", "--seed", K::kValue, kBoot},
      {"full_report", "--full-report", K::kFlag, kBoot},
      {"draw_files", "--draw-files", K::kFlag, kBoot},
      {"threads", "--threads", K::kValue, kBoot},
      // The files beside the results (with write_to in the bindings).
      {"tidy", "--tidy", K::kValue, "effscope run,prodshift run"},
      {"plots", "--plots", K::kValue, kBoot},
  };
  return table;
}

std::vector<std::string> KeywordArguments(const std::string& command,
                                          const std::vector<TKeywordValue>& keywords) {
  std::vector<std::string> args;
  // SCALE and ORIENT of each SCALE:ORIENT option, and where it goes among the arguments.
  struct TPair {
    std::string scale, orient;
    size_t at = 0;
  };
  std::map<std::string, TPair> pairs;
  std::vector<std::string> pair_order;
  // Example for "effscope run": inputs=[doctors], scale=[crs], measures=[E1,E2] gives --input
  // doctors --measures E1,E2 and, after the loop, --dgp crs:inp.
  for (const auto& [name, items] : keywords) {
    const TKeyword* keyword = nullptr;
    for (const TKeyword& k : KeywordTable())
      if (name == k.name && Takes(k, command)) keyword = &k;
    if (keyword == nullptr)
      throw TUsageError{"unknown argument '" + name + "' (" + command + " does not take it)"};
    const std::string option = keyword->option;
    const std::string one = items.empty() ? "" : items.front();
    // Single-valued kinds need exactly one item. Lists and repeated options accept any count, so
    // an empty kList yields OPTION followed by an empty string, and an empty kEach yields nothing.
    if ((keyword->kind == K::kValue || keyword->kind == K::kFile || keyword->kind == K::kFlag ||
         keyword->kind == K::kScale || keyword->kind == K::kOrientation) &&
        items.size() != 1)
      throw TUsageError{"argument '" + name + "' takes one value"};
    switch (keyword->kind) {
      case K::kValue:
      case K::kFile:
        args.push_back(option);
        args.push_back(one);
        break;
      case K::kList: {
        std::string list;
        for (const std::string& item : items) list += (list.empty() ? "" : ",") + item;
        args.push_back(option);
        args.push_back(list);
        break;
      }
      case K::kEach:
        for (const std::string& item : items) {
          args.push_back(option);
          args.push_back(item);
        }
        break;
      case K::kFlag:
        if (one != "true" && one != "false")
          throw TUsageError{"argument '" + name + "' takes true or false, not '" + one + "'"};
        // A false flag emits nothing, the same as leaving the keyword out.
        if (one == "true") args.push_back(option);
        break;
      case K::kScale:
      case K::kOrientation: {
        // pair_order records the first sighting of each pair option, which fixes the order in
        // which the pairs are emitted. A repeated scale or orientation for the same option
        // overwrites the earlier one.
        if (!pairs.count(option)) pair_order.push_back(option);
        TPair& pair = pairs[option];
        if (keyword->kind == K::kScale) {
          pair.scale = one;
        } else {
          // Values other than in and out, such as inp or a misspelling, pass through unchanged.
          pair.orient = one == "in" ? "inp" : one == "out" ? "outp" : one;
        }
        break;
      }
    }
  }
  // A SCALE:ORIENT option given in part takes the other part's default (vrs, inp); the
  // alternate model's takes the main model's choice for the part not given.
  for (const std::string& option : pair_order) {
    // Trace: alt_scale=drs with scale=crs and orientation=out gives --alt-dgp drs:outp. With no
    // main model given, the result is --alt-dgp drs:inp. --dgp and --model are their own main, so
    // a missing half takes vrs or inp.
    TPair pair = pairs[option];
    const std::string main_option = option == "--alt-dgp" ? "--dgp" : option;
    // count is checked first so that operator[] does not insert an empty entry for an option that
    // was never given.
    const TPair main = pairs.count(main_option) ? pairs[main_option] : TPair{};
    if (pair.scale.empty()) pair.scale = main.scale.empty() ? "vrs" : main.scale;
    if (pair.orient.empty()) pair.orient = main.orient.empty() ? "inp" : main.orient;
    args.push_back(option);
    args.push_back(pair.scale + ":" + pair.orient);
  }
  return args;
}
