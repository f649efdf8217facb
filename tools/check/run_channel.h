// What the launcher (rcrun), which starts a command inside the sandbox,
// sends the checker through the descriptor it was given: the files it
// took out of the command's folder once the command and everything it
// started had ended, and how the command ended. A record is a line of
// words, a file's record followed by its bytes:
//   FILE NAME SIZE       then SIZE bytes: a regular file taken
//   LEFT NAME KIND       a file not taken, KIND one of the words below
//   END STATUS TIMED_OUT NANOSECONDS
//                        the last record: the wait status, 1 when killed at
//                        the real-time limit, and the real time taken
//   FULL WHAT            the private folder was full at the end, WHAT
//                        `bytes` or `files`
//   FAILED REASON...     the command could not be started
// The names are the launcher's own or, in the pictures folder, digits and
// ".png", so they hold no space; the checker still takes nothing it did
// not ask for, nor more bytes than it allowed.
#pragma once

namespace rc::check::channel {

// The descriptor the launcher writes its records to.
inline constexpr int kDescriptor = 3;

// The launcher's own files in the command's folder: its standard output and
// error, taken up to kTextBytes (the rest is left).
inline constexpr char kStdout[] = "stdout.txt";
inline constexpr char kStderr[] = "stderr.txt";
inline constexpr long kTextBytes = 1L << 20;

// The longest record line either side writes or reads.
inline constexpr long kMaxLine = 512;

// The record words.
inline constexpr char kFile[] = "FILE";
inline constexpr char kLeft[] = "LEFT";
inline constexpr char kEnd[] = "END";
inline constexpr char kFailed[] = "FAILED";
inline constexpr char kFull[] = "FULL";

// What a full private folder has no more room for.
inline constexpr char kBytes[] = "bytes";
inline constexpr char kFiles[] = "files";

// Why a file was not taken.
inline constexpr char kMissing[] = "missing";
inline constexpr char kLink[] = "link";
inline constexpr char kFifo[] = "fifo";
inline constexpr char kDevice[] = "device";
inline constexpr char kSocket[] = "socket";
inline constexpr char kFolder[] = "folder";
inline constexpr char kNotFolder[] = "not-folder";
inline constexpr char kLarge[] = "large";
inline constexpr char kMany[] = "many";

}  // namespace rc::check::channel
