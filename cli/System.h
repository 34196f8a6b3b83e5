#pragma once

// What the converter takes from the platform layer (runtime/system/): the
// standard streams, the processors, modification times, names and the
// requests to stop. cli/
// calls the system only through these.

#include "runtime/system/Console.h"
#include "runtime/system/FileTimes.h"
#include "runtime/system/Files.h"
#include "runtime/system/Folders.h"
#include "runtime/system/Names.h"
#include "runtime/system/Processors.h"
#include "runtime/system/Stopping.h"

namespace ruvelt::cli {

using system::Channel;
using system::kClearToLineEnd;
using system::CreateFileForWriting;
using system::IsUpToDate;
using system::ModificationTime;
using system::NameFromListLine;
using system::NameFromPath;
using system::PathFromName;
using system::ProcessorsAvailable;
using system::ReadStandardInput;
using system::SourceNames;
using system::StandardErrorIsTerminal;
using system::StopRequested;
using system::StopRequestName;
using system::TakeStopRequests;
using system::TerminalColumns;
using system::WindowsTextList;
using system::WriteBytes;
using system::WriteStandardOutput;
using system::WriteText;

} // namespace ruvelt::cli
