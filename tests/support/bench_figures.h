// What the benchmarks share: running a standard tool as its own process with its time and
// peak memory, and the one-line form of a figure that bench/compare gathers:
//   figure: NAME | OURS | STANDARD TOOL | RATIO | GOAL | PASS or FAIL
// (a "-" where there is no tool or no ratio).
#pragma once
#include <string>
#include <vector>

namespace kh::test {

struct ToolRun {
  bool ok = false;        // started and exited with 0
  double seconds = 0;     // from the start to the exit
  double cpuSeconds = 0;  // the tool's own processor time (user and system)
  long peakKiB = 0;       // the tool's peak resident memory
};

// Runs argv[0] (looked up on PATH) with the rest as arguments and waits for it.
ToolRun runTool(const std::vector<std::string>& argv);

void printFigure(const std::string& name, const std::string& ours, const std::string& tool, const std::string& ratio,
                 const std::string& goal, bool pass);

// "12.3" with the given decimals; for figure fields.
std::string fixed(double value, int decimals);

// The middle value (the upper of the two middle ones for an even count); 0 when empty.
double median(std::vector<double> values);

}  // namespace kh::test
