#pragma once
// A terminal for the tests of the command line: the terminal side of a
// pseudo-terminal, opened once per process and kept open. A run given it
// as standard input behaves as one typed at a prompt, whatever the test
// runner's own standard input is (a terminal, a pipe, /dev/null).
namespace testsupport {

// The descriptor; throws std::system_error when no pseudo-terminal can be
// had.
int Terminal();

}  // namespace testsupport
