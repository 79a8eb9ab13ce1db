#!/usr/bin/env bash
# The uses among the units of src/: a unit is a source file and its header
# (src/ui/log.cpp and src/ui/log.h are ui/log), and it uses every unit whose
# header either of them includes. Lists each pair of units that use each
# other, then each circle of units (a set in which every unit reaches every
# other through the uses); exits 1 when there is one of either, else says
# how many units and uses it read.
set -euo pipefail
cd "$(dirname "$0")/.."
grep -rH --include='*.cpp' --include='*.h' --include='*.inc' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src |
  awk '
    function unit(path) {
        sub(/^src\//, "", path)
        sub(/\.(cpp|h|inc)$/, "", path)
        return path
    }
    # Tarjan: the strongly connected components, each found once.
    function visit(v,    i, w, member, size, list) {
        index_[v] = low[v] = ++counter
        stack[++top] = v
        onStack[v] = 1
        for (i = 1; i <= degree[v]; i++) {
            w = next_[v, i]
            if (!(w in index_)) {
                visit(w)
                if (low[w] < low[v]) low[v] = low[w]
            } else if (onStack[w] && index_[w] < low[v]) {
                low[v] = index_[w]
            }
        }
        if (low[v] != index_[v]) return
        size = 0
        list = ""
        do {
            member = stack[top--]
            onStack[member] = 0
            list = member (size++ ? ", " : "") list
        } while (member != v)
        if (size > 1) {
            print "circle: {" list "}"
            bad = 1
        }
    }
    {
        file = $0
        sub(/:.*/, "", file)
        from = unit(file)
        target = $0
        sub(/^[^"]*"/, "", target)
        sub(/".*/, "", target)
        to = unit(target)
        units[from] = 1
        units[to] = 1
        if (from == to || (from, to) in uses) next
        uses[from, to] = 1
        next_[from, ++degree[from]] = to
        edges++
    }
    END {
        for (pair in uses) {
            split(pair, part, SUBSEP)
            if (part[1] < part[2] && (part[2], part[1]) in uses) {
                print "each uses the other: " part[1] " and " part[2]
                bad = 1
            }
        }
        for (v in units) if (!(v in index_)) visit(v)
        if (bad) exit 1
        n = 0
        for (v in units) n++
        print n " units, " edges " uses, no circle"
    }'
