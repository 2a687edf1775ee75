// How a run ends after an error or the Break key: the report, then the termination sequence.
// Start-up installs these as the endings of RaiseError and BreakProgram.
#pragma once

#include <cstdint>

#include "core/errors.h"

namespace lexdrill {

// While the quiz runs: the full report at the failing call site, exit code 255 (STOP keeps the
// exit code). Before it runs and after its clean-up: the text alone, or the start-up layer form
// for the numbers from 9A00h up.
[[noreturn]] void EndWithError(RuntimeError raised);

// "*Break*" right after the typed text, the closing prompt, exit code unchanged (0).
[[noreturn]] void EndWithBreak();

// Start-up layer error k: CR LF "run-time error " and message 9A00h + k; exit code 255.
[[noreturn]] void StartupLayerError(std::uint8_t k);

// The two above, for InstallEndings.
inline constexpr Endings kProgramEndings{EndWithError, EndWithBreak};

}  // namespace lexdrill
