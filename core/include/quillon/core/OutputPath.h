#pragma once
// Where an output path leads, under the kernel's rules for shared folders
// (fs.protected_symlinks, protected_fifos, protected_regular) applied
// whatever the system's settings are, so that root cannot be led by
// another user into writing where that user chose.
//
// A shared folder is one that is sticky and writable by everyone (/tmp).
// In one, a link that another user owns (not the caller, not the folder's
// owner) is not followed, wherever it stands in the path; and a FIFO or a
// regular file that another user owns is not written to.
#include <string>

// The path of the file `target` names: every link on the way followed
// (also a dangling last one), no link left in it; relative when `target`
// is and no link leads elsewhere. A part that does not exist ends the
// walk: the rest is kept as written, for the caller's own steps to report.
// Throws EFCreateError naming `target`: a refused link, FIFO or file, a
// loop of links.
std::string ResolveOutputPath(const std::string& target);
