#!/bin/sh
# Runs $QUILLON_CLI with the arguments given, for help2man, which finds the
# synopsis only under "Usage:" with further forms after "or:", and the
# options only under "Options:"; the help says "usage:", indents the
# further forms and says "options:".
set -e
text=$("$QUILLON_CLI" "$@")
printf '%s\n' "$text" | sed -e 's/^usage:/Usage:/' -e 's/^       quillon-cli /   or: quillon-cli /' \
  -e 's/^options:$/Options:/'
