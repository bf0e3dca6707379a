// The frame the audio items share: commands on the audio group, the step-0 check, the answer check, the report headings and the dialog parts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "AuxItem.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::audio {

// String ids every audio library carries under the same number; the texts of 30, 60 and 61 differ
// from library to library (first or secondary channel), so each library's own table holds them.
constexpr int kNameId = 22;
constexpr int kDefaultDescriptionId = 1;
constexpr int kGeneratorHeadingId = 30;
constexpr int kDcCoupledId = 60;
constexpr int kAcCoupledId = 61;

// Control and picture ids the audio dialogs share.
constexpr int IDC_PICTURE = 9002;
constexpr int IDB_PICTURE = 7001;
constexpr int IDC_STATIC = -1;
constexpr int IDC_DESCRIPTION = 9019;
constexpr int IDC_LEVEL = 7008;
constexpr int IDC_FREQUENCY = 7011;
constexpr int IDC_COUPLING = 30000;

// Any coupling but AC (0) is taken as DC, in the commands and in the report alike.
inline bool IsDc(int32_t coupling) { return coupling != 0; }

// The secondary address of "AUDIO_NSig" (-1 when the tester lacks the group).
int32_t AudioAddress(const SubModuleLink& link);
// Step 0: with the audio group the item goes on (ItemDone cleared); without it, it stops with
// the shared option text (ItemDone, StepResult 4). Returns whether it goes on.
bool AcceptAudioGroup(SubModuleLink& link, ModuleHandle module);
// Splits the newest answer into AnswerParts; with fewer than `needed` parts the item stops with the
// shared "too few values" text and the caller reads none of them.
bool EnoughParts(SubModuleLink& link, ModuleHandle module, size_t needed);
// The two optional headings every audio report begins with: the generator (string 30 with f and V)
// and the coupling (string 61 AC, 60 DC).
void ShowFrameHeadings(SubModuleLink& link, ModuleHandle module, double frequency, double level, int32_t coupling);
// The AC/DC radio pair, bound to the coupling word.
void CouplingRadio(dlg::DialogModel& model, const dlg::Binding& coupling, int acTextId, int dcTextId);

// What the three audio items do alike around their own steps. `Params` has GeneratorLevel,
// GeneratorFrequency, Coupling and Description.
template <class Params, class Meas>
class AudioItem : public audioaux::DescribedAuxItem<Params, Meas, kNameId, kDefaultDescriptionId> {
public:
  using audioaux::DescribedAuxItem<Params, Meas, kNameId, kDefaultDescriptionId>::DescribedAuxItem;

protected:
  // A command of the audio group: the format's first conversion takes the group's address.
  template <class... Args>
  void Queue(const char* format, Args... args) {
    this->Link->TesterCommands.push_back(Format(format, AudioAddress(*this->Link), args...));
  }
  std::string Text(int id) const { return LoadString(this->ModuleHandle, id); }
  bool Parts(size_t needed) { return EnoughParts(*this->Link, this->ModuleHandle, needed); }
  // The analyzer's number in part k, or nothing where it gave none ("NAN", a text, no finite number).
  std::optional<double> Reading(size_t k) const { return ReadPart(this->Link->AnswerParts, k); }
  // What the item keeps of part k: a value the analyzer did not give is kept, and shown, as no number.
  double Kept(size_t k) const { return KeptPart(this->Link->AnswerParts, k); }
  void Headings(const Params& p) {
    ShowFrameHeadings(*this->Link, this->ModuleHandle, p.GeneratorFrequency, p.GeneratorLevel, p.Coupling);
  }
};

}  // namespace kav::audio
