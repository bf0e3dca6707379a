// A recorded report read as an operator reads it, and what a report of a run with one unread answer shows anew.
#include "ReportReading.h"

#include <algorithm>
#include <compare>
#include <iterator>
#include <memory>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "ItemHarness.h"
#include "kav/ExportData.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/ReportRows.h"
#include "kav/ReportSurface.h"
#include "kav/SubModuleLink.h"

namespace kav::test {
namespace {

constexpr int kMaxParts = 1000;

// The layout PrepareCanvas gives every recorded report.
struct Layout {
  int nameX = 0, valueX = 0, lineHeight = 0;
  int columns[5] = {};
  int resultFont = 0;  // the height of the font result lines draw their cells in (the canvas's fifth)
  Layout() {
    SubModuleLink link;
    ReportFont fonts[8];
    PrepareCanvas(link, nullptr, fonts);
    resultFont = fonts[4].height;
    nameX = link.Canvas.HeaderNameX;
    valueX = link.Canvas.HeaderValueX;
    lineHeight = link.Canvas.LineHeight;
    std::copy(std::begin(link.Canvas.ResultColumnX), std::end(link.Canvas.ResultColumnX), columns);
    link.Canvas.ReportDC = nullptr;
  }
};
const Layout& TheLayout() {
  static const Layout layout;
  return layout;
}

// A text as the surface drew it, with the height of its font (the recording surface's text width is half the
// height per character).
struct Drawn {
  int x = 0, y = 0, height = 12;
  std::string text;
};

// The result column (0 and 1 the limits, 2 the value, 3 the verdict) a text is centred in, in the font result lines
// draw their cells in, or -1 (a name, a condition, a header's value, a text an item placed itself).
int ColumnOf(const Drawn& t) {
  const Layout& l = TheLayout();
  if (t.height != l.resultFont || t.x == l.nameX) return -1;
  const int width = static_cast<int>(t.text.size()) * std::max(1, t.height / 2);
  for (int k = 0; k < 4; ++k)
    if (std::abs(2 * t.x + width - (l.columns[k] + l.columns[k + 1])) <= 2) return k;
  return -1;
}

// The numbers a text shows, as written, each with where it starts: a digit glued to a letter before it belongs to a
// name ("J71"), and a number written as printf writes none is a text the tester gave.
std::vector<std::pair<size_t, std::string>> NumbersAt(std::string_view text) {
  const auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  std::vector<std::pair<size_t, std::string>> numbers;
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    size_t at = i;
    if ((text[at] == '-' || text[at] == '+') && (digit(at + 1) || (text.substr(at + 1, 1) == "." && digit(at + 2))))
      ++at;
    if (!digit(at) && !(text[at] == '.' && digit(at + 1))) {
      ++i;
      continue;
    }
    while (digit(at)) ++at;
    if (at < text.size() && text[at] == '.') ++at;
    while (digit(at)) ++at;
    bool printed = true;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
      size_t exp = at + 1;
      const bool sign = exp < text.size() && (text[exp] == '-' || text[exp] == '+');
      if (sign) ++exp;
      if (digit(exp)) {
        printed = sign && text[at] == 'e';
        at = exp;
        while (digit(at)) ++at;
      }
    }
    i = at;
    if (start > 0 && std::isalpha(static_cast<unsigned char>(text[start - 1]))) continue;
    // printf writes an exponent as "e" and its sign: "9.91E37" or "1e999" is the tester's text as it came.
    if (!printed) continue;
    numbers.emplace_back(start, text.substr(start, at - start));
  }
  return numbers;
}

std::vector<std::string> NumbersIn(std::string_view text) {
  std::vector<std::string> numbers;
  for (auto& [at, number] : NumbersAt(text)) numbers.push_back(std::move(number));
  return numbers;
}

size_t FirstNumberAt(std::string_view text) {
  const auto numbers = NumbersAt(text);
  return numbers.empty() ? text.size() : numbers.front().first;
}

// A result line: the texts drawn at one height of the result part. Its label is every text that is no cell of the
// result columns (the name, the condition, a header's value); its name, what its first text says before any number.
struct Row {
  std::string label, name;
  std::vector<Drawn> texts;
};
// A shape a graph draws: a line with the pen it is drawn with (the grid's dotted lines left out), a bar or a
// rectangle with its fill; its heights taken from the frame's top.
struct Shape {
  char kind = 'l';  // 'l' line, 'b' bar, 'r' rectangle
  char style = 's';
  int width = 0;
  long colour = 0;
  int a = 0, b = 0, c = 0, d = 0;
  auto operator<=>(const Shape&) const = default;
  std::string Kind() const {
    const std::string hex = Format("%06lX", colour);
    if (kind == 'l') return std::string("lines (pen ") + (style == 'n' ? "null " : "solid ") + std::to_string(width) +
                            " " + hex + ")";
    return (kind == 'b' ? "bars (" : "rectangles (") + hex + ")";
  }
};
// A graph: its title and the texts and shapes drawn in its frame, their heights taken from the frame's top, so that
// a graph drawn lower on the page reads the same.
struct Graph {
  std::string title;
  int top = 0;
  std::map<std::pair<int, int>, std::vector<Drawn>> texts;  // by height in the frame and font
  std::vector<Shape> shapes;                                 // sorted
};

}  // namespace

struct ShownReport {
  std::vector<Row> rows;
  std::vector<Graph> graphs;
  // Every text as where it lies across the page, its colour and itself (where it lies down the page aside: lines
  // move up when an item draws fewer), sorted.
  std::vector<std::tuple<int, std::string, std::string>> texts;
};

namespace {

// The numbers of a call after its word, as far as they go ("line 1 2 3 4"), and where they end.
size_t NumbersOfCall(const std::string& call, long* out, size_t most) {
  const char* at = call.c_str() + call.find(' ');
  size_t n = 0;
  for (; n < most; ++n) {
    char* end = nullptr;
    out[n] = std::strtol(at, &end, 10);
    if (end == at) break;
    at = end;
  }
  return n;
}

ShownReport ReadReport(const RecordedReport& report) {
  const Layout& l = TheLayout();
  const std::string annex = LoadString(FrameworkModule(), IDS_ANNEX);
  ShownReport read;
  std::map<int, size_t> rowAt;
  int height = 12;
  Shape pen;  // the pen the next lines are drawn with
  bool dotted = false;
  const auto graph = [&]() -> Graph& {
    if (read.graphs.empty()) read.graphs.emplace_back();
    return read.graphs.back();
  };
  for (size_t i = 0; i < report.calls.size(); ++i) {
    const std::string& call = report.calls[i];
    int a = 0, b = 0, used = 0;
    if (call.rfind("font ", 0) == 0) {
      // "font <face> <height> <weight>", or "font null" (the surface then measures with 12)
      const size_t last = call.rfind(' '), before = call.rfind(' ', last - 1);
      height = call == "font null" || before < 5 ? 12 : std::atoi(call.c_str() + before + 1);
    } else if (call.rfind("pen ", 0) == 0) {
      // "pen solid|dot|null <width> <colour>"
      const size_t width = call.find(' ', 4), colour = call.rfind(' ');
      dotted = call.compare(4, 3, "dot") == 0;
      pen.style = call[4];
      pen.width = std::atoi(call.c_str() + width + 1);
      pen.colour = std::strtol(call.c_str() + colour + 1, nullptr, 16);
    } else if (call.rfind("text ", 0) == 0 &&
               std::sscanf(call.c_str(), "text %d %d %*6s \"%n", &a, &b, &used) == 2 && used > 0) {
      Drawn t{a, b, height, call.substr(static_cast<size_t>(used), call.size() - static_cast<size_t>(used) - 1)};
      read.texts.emplace_back(a, call.substr(static_cast<size_t>(used) - 8, 6), t.text);
      if (i < report.graphsFrom) {
        const auto [at, fresh] = rowAt.emplace(b, read.rows.size());
        if (fresh) read.rows.emplace_back();
        read.rows[at->second].texts.push_back(std::move(t));
        continue;
      }
      if (t.text == annex && t.x == l.nameX) {
        read.graphs.emplace_back();
        read.graphs.back().top = t.y - l.lineHeight / 2;
        continue;
      }
      Graph& g = graph();
      if (g.title.empty() && t.x == l.valueX && t.y == g.top + l.lineHeight) g.title = t.text;
      g.texts[{t.y - g.top, t.height}].push_back(std::move(t));
    } else if (i >= report.graphsFrom) {
      // "line x1 y1 x2 y2", "fill l t w h <colour>", "rect l t r b fill <colour>"
      const char kind = call.rfind("line ", 0) == 0 ? 'l' : call.rfind("fill ", 0) == 0 ? 'b'
                        : call.rfind("rect ", 0) == 0                                    ? 'r'
                                                                                         : 0;
      long v[4] = {};
      if (kind == 0 || NumbersOfCall(call, v, 4) < 4 || (kind == 'l' && dotted)) continue;
      Graph& g = graph();
      Shape shape = kind == 'l' ? pen : Shape{};
      shape.kind = kind;
      if (kind != 'l') shape.colour = std::strtol(call.c_str() + call.rfind(' ') + 1, nullptr, 16);
      shape.a = static_cast<int>(v[0]);
      shape.b = static_cast<int>(v[1]) - g.top;
      shape.c = static_cast<int>(v[2]);
      shape.d = static_cast<int>(v[3]) - (kind == 'b' ? 0 : g.top);  // a bar's fourth is its height
      g.shapes.push_back(shape);
    }
  }
  for (Graph& g : read.graphs) std::sort(g.shapes.begin(), g.shapes.end());
  std::sort(read.texts.begin(), read.texts.end());
  for (Row& row : read.rows) {
    std::stable_sort(row.texts.begin(), row.texts.end(), [](const Drawn& x, const Drawn& y) { return x.x < y.x; });
    for (const Drawn& t : row.texts)
      if (ColumnOf(t) < 0) row.label += (row.label.empty() ? "" : " | ") + t.text;
    const std::string& first = row.texts.front().text;
    row.name = first.substr(0, FirstNumberAt(first));
  }
  return read;
}

// The report as read when it was recorded, or read now.
const ShownReport& Shown(const RecordedReport& report, ShownReport& now) {
  if (report.shown) return *report.shown;
  now = ReadReport(report);
  return now;
}

// Items of a list under their name and the place among the items of that name: the pairs of two runs' lists.
template <class T, class NameOf>
std::map<std::string, const T*> ByPlace(const std::vector<T>& items, NameOf name) {
  std::map<std::string, const T*> placed;
  std::map<std::string, int> seen;
  for (const T& item : items) {
    const std::string n = name(item);
    placed[n + "\x1f" + std::to_string(seen[n]++)] = &item;
  }
  return placed;
}

// Each result line of `unread` with the line of `good` it stands in place of: the one with the same label and place
// among the lines of that label, else among the lines left over the one with the same name and place (a label that
// holds what the tester answered, a line of a scan that is missing), else the next line left over, else none.
std::vector<std::pair<const Row*, const Row*>> PairedRows(const std::vector<Row>& good, const std::vector<Row>& unread) {
  std::vector<const Row*> pairOf(unread.size(), nullptr);
  std::vector<bool> taken(good.size(), false);
  const auto pair = [&](std::string Row::*key) {
    std::map<std::string, std::vector<size_t>> left;  // the good lines not yet paired, in order, by key
    for (size_t i = 0; i < good.size(); ++i)
      if (!taken[i]) left[good[i].*key].push_back(i);
    std::map<std::string, size_t> seen;
    for (size_t j = 0; j < unread.size(); ++j) {
      if (pairOf[j]) continue;
      const auto same = left.find(unread[j].*key);
      const size_t n = seen[unread[j].*key]++;
      if (same == left.end() || n >= same->second.size()) continue;
      pairOf[j] = &good[same->second[n]];
      taken[same->second[n]] = true;
    }
  };
  pair(&Row::label);
  pair(&Row::name);
  // The lines left over, in their order (a line whose first text is what the tester answered).
  size_t next = 0;
  for (size_t j = 0; j < unread.size(); ++j) {
    if (pairOf[j]) continue;
    while (next < good.size() && taken[next]) ++next;
    if (next == good.size()) break;
    pairOf[j] = &good[next];
    taken[next] = true;
  }
  std::vector<std::pair<const Row*, const Row*>> pairs;
  for (size_t j = 0; j < unread.size(); ++j) pairs.emplace_back(&unread[j], pairOf[j]);
  return pairs;
}

// The texts of `unread` that show a number none of `good` shows (each number of `good` stands for one), each with
// the text of `good` it stands in place of (the one in its column or at its place, else none). A text showing what
// the tester answered as it came is passed over.
std::vector<std::pair<const Drawn*, const Drawn*>> NewNumbers(const std::vector<Drawn>& good,
                                                              const std::vector<Drawn>& unread,
                                                              const std::vector<std::string>& echoes) {
  std::multiset<std::string> shown;
  for (const Drawn& t : good)
    for (std::string& n : NumbersIn(t.text)) shown.insert(std::move(n));
  const auto echoing = [&](const Drawn* t) {
    return t && std::any_of(echoes.begin(), echoes.end(), [&](const std::string& echo) {
             return !echo.empty() && t->text.find(echo) != std::string::npos;
           });
  };
  std::vector<std::pair<const Drawn*, const Drawn*>> found;
  for (const Drawn& t : unread) {
    bool fresh = false;
    for (const std::string& n : NumbersIn(t.text)) {
      const auto at = shown.find(n);
      if (at == shown.end()) fresh = true;
      else shown.erase(at);
    }
    if (!fresh) continue;
    const Drawn* instead = nullptr;
    const int column = ColumnOf(t);
    for (const Drawn& g : good)
      if ((column >= 0 && ColumnOf(g) == column) || (column < 0 && g.x == t.x)) instead = &g;
    if (echoing(&t) || echoing(instead)) continue;
    found.emplace_back(&t, instead);
  }
  return found;
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

std::string InPlaceOf(const Drawn* good) {
  return good ? " (the good run: " + Quote(good->text) + ")" : std::string(" (the good run: no number there)");
}

class LineCollector : public ExportData {
public:
  KAV_EXPORTDATA_SHOW_RESULTS
  void ShowInvalid(uint32_t) override { lines.emplace_back(); }
  std::vector<ExportedLine> lines;

private:
  void CollectResult(uint32_t, const ResultCells& cells, const char* unit, unsigned char verdict,
                     unsigned char state) {
    // The exporters' own cells, as every text, HTML and XML export takes them.
    ReportRows rows;
    if (!rows.StoreResult(0, cells, unit, verdict, state, 0, *this)) return;
    const ReportRow& row = rows[0];
    const auto withUnit = [&](Col column) {
      const std::string& cell = row[column];
      return cell.empty() || cell == NanWord ? cell : cell + " " + row[Col::Unit];
    };
    lines.push_back({withUnit(Col::LowLimit), withUnit(Col::HighLimit), withUnit(Col::Value)});
  }
};
KAV_COLLECTING_SHOW_RESULTS(LineCollector)

std::multiset<std::string> NumbersOf(const std::vector<std::string>& texts) {
  std::multiset<std::string> numbers;
  for (const std::string& text : texts)
    for (std::string& n : NumbersIn(text)) numbers.insert(std::move(n));
  return numbers;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts)
    if (!t.empty()) out += (out.empty() ? "" : " | ") + t;
  return Quote(out);
}

}  // namespace

RecordedReport RecordReport(TestItems* item, void* params, void* meas) {
  RecordedReport report;
  {
    SubModuleLink link;
    RecordingSurface surface;
    ReportFont fonts[8];
    PrepareCanvas(link, &surface, fonts);
    bool ended = false;
    for (int part = 0; part < kMaxParts && !ended; ++part) ended = item->DisplayResult(&link, params, meas, part);
    report.graphsFrom = surface.Calls().size();
    ended = false;
    for (int part = 0; part < kMaxParts && !ended; ++part) ended = item->DisplayGraphic(&link, params, meas, part);
    link.Canvas.ReportDC = nullptr;
    report.calls = surface.Calls();
  }
  SubModuleLink link;
  RecordingSurface surface;
  ReportFont fonts[8];
  PrepareCanvas(link, &surface, fonts);
  LineCollector exporter;
  link.Canvas.ExportMode = true;
  link.ActiveExporter = &exporter;
  link.ExportDat = true;
  for (int part = 0; part < kMaxParts; ++part)
    if (item->DisplayResult(&link, params, meas, part)) break;
  link.Canvas.ReportDC = nullptr;
  link.ActiveExporter = nullptr;
  report.exported = std::move(exporter.lines);
  report.shown = std::make_shared<const ShownReport>(ReadReport(report));
  return report;
}

std::vector<std::string> GreenOrNoNumberTexts(const RecordedReport& goodReport, const RecordedReport& unreadReport) {
  static const std::regex kNoNumber("(^|[^A-Za-z])-?(inf|nan)([^A-Za-z]|$)|[0-9]{20,}|[0-9]e[+]3[78]");
  static const std::string kPassedColour = Format("%06X", static_cast<unsigned>(Rgb(0, 128, 0)));
  ShownReport goodNow, unreadNow;
  const auto& good = Shown(goodReport, goodNow).texts;
  const auto& unread = Shown(unreadReport, unreadNow).texts;
  std::vector<std::tuple<int, std::string, std::string>> drawn;
  std::set_difference(unread.begin(), unread.end(), good.begin(), good.end(), std::back_inserter(drawn));
  std::vector<std::string> faults;
  for (const auto& [x, colour, text] : drawn) {
    if (colour == kPassedColour) faults.push_back("draws " + Quote(text) + " green");
    if (std::regex_search(text, kNoNumber)) faults.push_back("draws " + Quote(text) + " as a value");
  }
  return faults;
}

std::vector<std::string> NumbersNotShownByTheGoodRun(const RecordedReport& goodReport,
                                                     const RecordedReport& unreadReport,
                                                     const std::vector<std::string>& echo) {
  ShownReport goodNow, unreadNow;
  const ShownReport& good = Shown(goodReport, goodNow);
  const ShownReport& unread = Shown(unreadReport, unreadNow);
  std::vector<std::string> faults;
  for (const auto& [row, was] : PairedRows(good.rows, unread.rows)) {
    const std::vector<Drawn> none;
    const std::string label = Quote(row->label.empty() ? row->texts.front().text : row->label);
    for (const auto& [shown, instead] : NewNumbers(was ? was->texts : none, row->texts, echo))
      faults.push_back(was ? label + " shows " + Quote(shown->text) + InPlaceOf(instead)
                           : "a line " + label + " the good run did not draw shows " + Quote(shown->text));
  }
  const auto titleOf = [](const Graph& g) { return g.title; };
  const auto goodGraphs = ByPlace(good.graphs, titleOf);
  for (const auto& [place, graph] : ByPlace(unread.graphs, titleOf)) {
    const auto paired = goodGraphs.find(place);
    const std::string name = "graph " + Quote(graph->title);
    if (paired == goodGraphs.end()) {
      faults.push_back("draws a " + name + " the good run did not draw");
      continue;
    }
    const Graph& was = *paired->second;
    for (const auto& [at, texts] : graph->texts) {
      const auto before = was.texts.find(at);
      const std::vector<Drawn> none;
      for (const auto& [shown, instead] : NewNumbers(before == was.texts.end() ? none : before->second, texts, echo))
        faults.push_back(name + " shows " + Quote(shown->text) + InPlaceOf(instead));
    }
    std::vector<Shape> drawn;
    std::set_difference(graph->shapes.begin(), graph->shapes.end(), was.shapes.begin(), was.shapes.end(),
                        std::back_inserter(drawn));
    std::set<std::string> kinds;
    for (const Shape& shape : drawn) kinds.insert(shape.Kind());
    for (const std::string& kind : kinds) faults.push_back(name + " draws " + kind + " where the good run drew none");
  }
  return faults;
}

std::vector<std::string> ExportDiffersFromScreen(const RecordedReport& report) {
  ShownReport now;
  const ShownReport& read = Shown(report, now);
  // The screen's result lines: each has its value (or the word in its place) centred in the value column.
  std::vector<std::pair<const Row*, std::vector<std::string>>> screen;
  for (const Row& row : read.rows) {
    std::vector<std::string> cells;
    bool result = false;
    for (const Drawn& t : row.texts) {
      const int column = ColumnOf(t);
      if (column >= 0 && column <= 2) cells.push_back(t.text);
      result = result || column == 2;
    }
    if (result) screen.emplace_back(&row, std::move(cells));
  }
  std::vector<std::string> faults;
  if (screen.size() != report.exported.size())
    faults.push_back("the exports take " + std::to_string(report.exported.size()) + " result lines, the screen shows " +
                     std::to_string(screen.size()));
  for (size_t n = 0; n < screen.size() && n < report.exported.size(); ++n) {
    const ExportedLine& line = report.exported[n];
    const std::vector<std::string> cells = {line.lower, line.upper, line.value};
    if (NumbersOf(cells) == NumbersOf(screen[n].second)) continue;
    const Row& row = *screen[n].first;
    faults.push_back("the exports' result line " + std::to_string(n + 1) + " " +
                     Quote(row.label.empty() ? row.texts.front().text : row.label) + " holds " + Joined(cells) +
                     ", the screen shows " + Joined(screen[n].second));
  }
  return faults;
}

}  // namespace kav::test
