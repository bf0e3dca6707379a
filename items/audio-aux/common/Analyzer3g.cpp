// The spectrum analyzer items' shared steps and dialog.
#include "Analyzer3g.h"

#include <string>
#include <vector>

#include "kav/ItemSteps.h"

namespace kav::ana3g {

namespace {
constexpr int IDC_STATIC = -1;
constexpr int IDC_PICTURE = 13001;
constexpr int IDB_SETUP = 9000;
constexpr int IDC_STD_LIMITS = 3;
// Row k of the dialog takes element k of both lists; the path-loss ids have a gap, so they cannot
// be counted up from the first.
constexpr int kLimitEdits[4] = {7007, 7008, 7009, 7010};
constexpr int kPathLossEdits[4] = {7005, 7006, 7015, 7016};

// The group number is read when the command is queued, so CurrentSecAddress has to be set
// beforehand: with 5, " init:pow:max" becomes "5; init:pow:max".
void Tester(SubModuleLink& link, const char* command) {
  link.TesterCommands.push_back(Format("%i;%s", link.CurrentSecAddress, command));
}
}  // namespace

double DuplexDistance(int32_t band) {
  static const double kDistance[9] = {190, 80, 95, 400, 45, 45, 120, 45, 95};
  // The range is checked before the index is formed: band 1 reads entry 0 (190), band 4 entry 3
  // (400), while 0 or 10 gives 0.0 without touching the table.
  return band >= 1 && band <= 9 ? kDistance[band - 1] : 0.0;
}

// Set-up comes first, then the start, then the query whose answer MaxPowerOf reads. ItemDone is
// cleared so that the item goes on to that answer.
void QueueMaxPower(SubModuleLink& link, int controlState) {
  for (const char* c : {" lev:mode aut", " lev:max 35", " conf:bss:tpc:ptyp all1", " conf:pow:max:tpc aut"})
    Tester(link, c);
  Tester(link, Format(" conf:pow:max:cont:stat %i", controlState).c_str());
  for (const char* c : {" init:pow:max", " fetch:pow:max?"}) Tester(link, c);
  link.ItemDone = false;
}

// The power steers the generator and the analyzer's reference level: a text reads as the 0 it is for the rule, and
// an infinity or an SCPI code, which no instrument takes as a level, as 0 too.
double MaxPowerOf(SubModuleLink& link) {
  // Replaces link.AnswerParts, so the parts of an earlier split are gone afterwards.
  SplitNewestAnswer(link);
  return ReadPart(link.AnswerParts, 4).value_or(0.0);
}

void QueueSweepRange(SubModuleLink& link, double start, double stop, double pathLoss, double refLevel, double rbw) {
  Analyzer(link, "init:cont off");
  Analyzer(link, "freq:star %3.5f MHz", start);
  Analyzer(link, "freq:stop %3.5f MHz", stop);
  Analyzer(link, "display:trace1:y:rlevel:offset %3.1f dB", pathLoss);
  Analyzer(link, "display:trace:y:rlevel %3.1f dBm", refLevel);
  Analyzer(link, "bwidth:res %3.5f MHz", rbw);
}

// Deletes the old line first, so that none of its points remain. Two points with the same limit
// make a flat line. "*wai" holds the query back until the sweep is finished; without it the check
// could concern an incomplete trace.
void QueueLimitLine(SubModuleLink& link, double start, double stop, double limit) {
  for (const char* c : {"calc1:lim1:del", "calc1:lim1:name 'UpperLimit'", "calc1:lim1:cont:dom freq",
                        "calc1:lim1:cont:unit hz", "calc1:lim1:cont:mode abs", "calc1:lim1:upp:stat on"})
    Analyzer(link, c);
  Analyzer(link, "calc1:lim1:cont %3.5f MHz, %3.5f MHz", start, stop);
  for (const char* c : {"calc1:lim1:cont:unit dbm", "calc1:lim1:upp:mode abs", "calc1:lim1:upp:stat on"})
    Analyzer(link, c);
  Analyzer(link, "calc1:lim1:upp %3.1f, %3.1f", limit, limit);
  for (const char* c : {"calc1:lim1:upp:stat on", "calc1:lim1:stat on", "init;*wai", "calc1:lim1:fail?"})
    Analyzer(link, c);
}

size_t SplitNewestAuxAnswer(SubModuleLink& link) {
  const int32_t count = link.Aux1AnswerCount;
  // The count is tested against the list before it serves as an index; 0, a negative count or one
  // beyond the list splits an empty text.
  const bool inList = count >= 1 && static_cast<size_t>(count) <= link.Aux1Answers.size();
  SubModuleLink::SeparateParts(link.AnswerParts, inList ? link.Aux1Answers[static_cast<size_t>(count) - 1] : "");
  return link.AnswerParts.size();
}

std::optional<double> NewestAnalyzerReading(SubModuleLink& link) {
  SplitNewestAuxAnswer(link);
  return ReadPart(link.AnswerParts, 0);
}

double NewestAnalyzerKept(SubModuleLink& link) { return KeptReading(NewestAnalyzerReading(link)); }

dlg::DialogModel LumxDialog(ModuleHandle module, const LumxDialogText& text, const dlg::Binding (&limits)[4],
                            const dlg::Binding (&pathLosses)[4], const double (&stdLimits)[4]) {
  dlg::DialogModel model(module, 9001, text.captionId);
  model.Picture(IDC_PICTURE, IDB_SETUP);
  model.Label(IDC_STATIC, text.instrumentsId);
  model.Group(IDC_STATIC, text.groupId);
  {
    std::vector<long> offsets;
    for (const dlg::Binding& b : limits) offsets.push_back(b.offset);
    std::vector<double> values(stdLimits, stdLimits + 4);
    // The handler runs after this function has returned, so it holds copies; references to the
    // local vectors would dangle. Entry k of offsets belongs to entry k of values.
    model.Button(IDC_STD_LIMITS, text.stdLimitsId, 0).onClick = [offsets, values](dlg::DialogSession& s) {
      for (size_t k = 0; k < offsets.size(); ++k) s.SetWorkingField(offsets[k], values[k]);
    };
  }
  int y = 40;
  model.Label(IDC_STATIC, 0).y = y;
  model.Label(IDC_STATIC, text.limitsHeadingId).y = y;
  model.Label(IDC_STATIC, text.pathLossHeadingId).y = y;
  for (int row = 0; row < 4; ++row) {
    // Rows stand 14 apart below the headings at 40: 54, 68, 82 and 96.
    y += 14;
    model.Label(IDC_STATIC, text.rowLabelIds[row]).y = y;
    model.Double(kLimitEdits[row], limits[row]).y = y;
    model.Double(kPathLossEdits[row], pathLosses[row]).y = y;
  }
  model.Button(IDOK, text.okId, IDOK);
  model.Button(IDCANCEL, text.cancelId, IDCANCEL);
  return model;
}

}  // namespace kav::ana3g
