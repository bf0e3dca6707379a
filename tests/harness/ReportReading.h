// A recorded report read as an operator reads it (result rows under their labels, graphs under their titles, the
// text export's result lines), and what a report of a run with one unread answer shows that a good run's does not.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "kav/TestItems.h"

namespace kav::test {

// A result line as the text and XML exports write it (the exporters' own cells): each limit and the value as the
// screen shows them, with the unit after a number; empty where the line has no such cell.
struct ExportedLine {
  std::string lower, upper, value;
  bool operator==(const ExportedLine&) const = default;
};

// What an operator reads in a recorded report (its lines and graphs), read once.
struct ShownReport;

// The report of an item's two blocks on a recording surface laid out as PrepareCanvas lays it out, and the same
// result lines as the exports take them.
struct RecordedReport {
  std::vector<std::string> calls;  // DisplayResult's calls, then DisplayGraphic's
  size_t graphsFrom = 0;           // the first of DisplayGraphic's calls
  std::vector<ExportedLine> exported;
  std::shared_ptr<const ShownReport> shown;  // read when recorded (null: read where it is needed)
};

// Every part of the report until the item says it is done, on the screen and in export mode.
RecordedReport RecordReport(TestItems* item, void* params, void* meas);

// The texts a report drawn from a run with one unread answer draws that the good run's report does not (at the same
// place across the page and in the same colour): each one green (the colour of a passed result: a line drawn from an
// unread answer is never green), or showing a value that is none as a number (an infinity or a NaN as printf writes
// them, an SCPI code (9.91E37, 9.9E37) as printf writes it). The report's word for an invalid value ("NAN") is no
// number, and a text the tester gave (a name, a revision) is shown as it came.
std::vector<std::string> GreenOrNoNumberTexts(const RecordedReport& good, const RecordedReport& unread);

// Where a report drawn from a run with one unread answer shows a number that the good run's report does not show
// at the same place: on a result line paired with the good run's by its label (the line's first text) and its
// place among the lines of that label, the numbers the good line did not show (limits stay as they were, so what
// is left is a value); a text of a graph paired by its title and place; and the curves, points and bars a graph
// draws where the good run's graph drew none (a point from an unread answer breaks the curve, so none may appear).
// A value the kit has no number for is shown as "NAN", which is none. A text that holds one of `echoes`, or whose
// counterpart in the good run does, shows what the tester answered as it came (an identity, a revision), and is
// no value.
std::vector<std::string> NumbersNotShownByTheGoodRun(const RecordedReport& good, const RecordedReport& unread,
                                                     const std::vector<std::string>& echoes = {});

// Where the exports' result lines do not hold the numbers the screen's result lines show, line by line.
std::vector<std::string> ExportDiffersFromScreen(const RecordedReport& report);

}  // namespace kav::test
