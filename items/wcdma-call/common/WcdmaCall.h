// The steps of the tester dialogue that the WCDMA and HSDPA call setups share: losses, level mode, network requests, cell levels, TPC mode, open-loop tests and their report lines.
#pragma once
#include <cstdint>
#include <string>

#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::wcdma {

// Tester words by "Traffic Data" (0 to 6) and "RMC Test Mode" (0 to 3).
extern const char* const kTrafficDataWords[7];
extern const char* const kTestModeWords[4];

// Steps 15 to 26 run the three registration tests, four steps each: the test of `step`, -1 outside.
int RegistrationTestOf(int step);

// The messages of the step-0 check, as ids of the caller's string table.
struct GroupCheckMessages {
  int mismatch, noOption, wrongState, badKey;
};
// Step 0: the item starts from no function group or from the WCDMA signalling group (of a tester
// whose options name `option`, where given). A mismatch is shown, then its reason, and the item
// stops; so it does when a key that will be sent (`keySent`) is no 16-digit hexadecimal number,
// since it would go inside a quoted command. The result: whether the item goes on, then on the
// signalling group; `fromOwn` tells whether it ran there already.
bool CheckCallGroup(SubModuleLink& link, ModuleHandle module, const GroupCheckMessages& messages, const char* option,
                    bool keySent, const std::string& keyPart1, const std::string& keyPart2, bool& fromOwn);

// Queues a command whose "%i" takes the tester's current address.
void Queue(SubModuleLink& link, const std::string& command);

// The path losses of the connector (0 RF1, other RF2).
void QueueLoss(SubModuleLink& link, int32_t connector, double attenuationIn, double attenuationOut);

// The level mode of the tester's input: autoranging, or a manual maximum that follows the cell's
// CPICH power when `follows` is set.
struct LevelMode {
  bool autoranging;
  bool follows;
  double manualLevel, rfLevel, cpichLevel;
};
void QueueLevelMode(SubModuleLink& link, const LevelMode& mode);

// The network's identity and requests up to the periodic update timer; the key halves were
// checked at step 0 (16 hexadecimal digits each).
struct NetworkRequests {
  uint32_t mcc, mnc, lac;
  bool security, authentication;
  const char* keyPart1;
  const char* keyPart2;
  uint32_t t3212;
};
void QueueNetworkRequests(SubModuleLink& link, const NetworkRequests& r);

// The cell's output power and downlink levels; PICH and AICH only with the network set up.
struct CellLevels {
  double rf, cpich, psch, ssch, pccpch, sccpch, pich, aich, dpdch;
};
void QueueCellLevels(SubModuleLink& link, const CellLevels& levels, bool network);

// "TPC Algorithm Mode": 0 and 1 algorithm 1 with step size 1 or 2 dB, 2 algorithm 2, other nothing.
void QueueTpcMode(SubModuleLink& link, int32_t mode);

// Step 13: the RACH preamble settings under which the registration tests measure.
void QueueRegistrationPreamble(SubModuleLink& link);
// Steps 15 to 26: `phase` 0 to 3 of a registration test at cell power `bsPower`; the first settles `settleMs`.
void QueueRegistrationTest(SubModuleLink& link, double bsPower, int phase, int settleMs);
// Step 27: the cell back at its own power, the preamble acknowledged again.
void QueueRegistrationEnd(SubModuleLink& link, double rfLevel);

// The open-loop window at cell power `ior`: the phone's expected power ± the tolerance.
struct OpenLoopWindow {
  double lower, upper;
};
OpenLoopWindow OpenLoopWindowAt(double reportedCpichPower, double uplinkInterference, double constantValue,
                                double cpichLevel, double tolerance, double ior);

// Demo: a passed open-loop result inside the window.
void DemoOpenLoop(SubModuleLink& link, const OpenLoopWindow& w, double& value, uint8_t& passed, uint8_t& executed);

// The report line of one open-loop result, named by string `name` of `module`; `condition` gives the
// cell power ("@ ... dBm") as the caller's report cuts its texts.
void ShowOpenLoopResult(SubModuleLink& link, ModuleHandle module, int name, const std::string& condition,
                        const OpenLoopWindow& w, double value, uint8_t passed, uint8_t executed);

}  // namespace kav::wcdma
