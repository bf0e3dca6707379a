// What the WCDMA transmitter items with the spectrum analyzer share: the analyzer's preamble and limit line, the maximum-power steps, the duplex table and the settings dialog.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/SubModuleLink.h"

namespace kav::ana3g {

inline const char* const kAnalyzer = "Lumx";

template <class... Args>
void Analyzer(SubModuleLink& link, const char* format, Args... args) {
  if constexpr (sizeof...(Args) == 0) link.Aux1Commands.push_back(format);
  else link.Aux1Commands.push_back(Format(format, args...));
}

// Duplex distance of a band in MHz (uplink = downlink - distance); 0 for a band outside I to IX.
double DuplexDistance(int32_t band);

// The tester drives the phone to maximum power and reads it; `controlState` is the closed-loop
// step count the items tell the tester ("conf:pow:max:cont:stat").
void QueueMaxPower(SubModuleLink& link, int controlState);
// The phone's power from the newest tester answer (its fifth value; a missing part reads 0).
double MaxPowerOf(SubModuleLink& link);

// The analyzer's sweep from start to stop (MHz) with its path loss (dB), reference level (dBm) and
// resolution bandwidth (MHz), the continuous sweep off.
void QueueSweepRange(SubModuleLink& link, double start, double stop, double pathLoss, double refLevel, double rbw);
// An absolute upper limit line from start to stop at `limit`, the sweep, and the query of its check.
void QueueLimitLine(SubModuleLink& link, double start, double stop, double limit);
// Splits the newest answer of the first auxiliary channel at ',' and ';' into `link.AnswerParts` (none for no
// answer); returns the number of parts.
size_t SplitNewestAuxAnswer(SubModuleLink& link);
// The newest analyzer answer's first value as the analyzer gave it: nothing for "NAN", a text, no answer or no
// finite number.
std::optional<double> NewestAnalyzerReading(SubModuleLink& link);
// The same as a measurement block keeps it: kNoNumber for none, so that it is never shown as a measured 0.
double NewestAnalyzerKept(SubModuleLink& link);

// The analyzer dialog: four rows of limit and path loss, "Use Std Limits" setting only the limits. Its
// texts, OK and Cancel too, are the library's own: the dialog is English in either language.
struct LumxDialogText {
  int captionId, instrumentsId, groupId, stdLimitsId, limitsHeadingId, pathLossHeadingId;
  int rowLabelIds[4];
  int okId, cancelId;
};
// `limits` and `pathLosses` bind the four rows' fields; `stdLimits` are the values the button sets.
dlg::DialogModel LumxDialog(ModuleHandle module, const LumxDialogText& text, const dlg::Binding (&limits)[4],
                            const dlg::Binding (&pathLosses)[4], const double (&stdLimits)[4]);

}  // namespace kav::ana3g
