#!/bin/sh
# Lists the functions longer than a limit (default 80 lines), longest first,
# as "lines file:line name", for a reader looking for the ones to split.
# It only reports: it fails nothing and is no part of the build or of CI.
# usage: tools/long-functions.sh [limit] [folder...]
set -eu
cd "$(dirname "$0")/.."
limit=${1:-80}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- engine template game app bench tests tools
ctags -R --languages=C++ --langmap=C++:+.hpp --kinds-C++=f --fields=+ne --extras=-F -f - "$@" 2>/dev/null |
    awk -F'\t' -v limit="$limit" '{
        first = ""; last = ""
        for (i = 4; i <= NF; i++) {
            if ($i ~ /^line:/) first = substr($i, 6)
            if ($i ~ /^end:/) last = substr($i, 5)
        }
        if (first != "" && last != "" && last - first + 1 > limit)
            printf "%5d %s:%s %s\n", last - first + 1, $2, first, $1
    }' | sort -rn
