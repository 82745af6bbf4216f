# The figures of a shell benchmark in the line form of bench/figures.hpp; sourced, not run:
#   report_figure NAME VALUE UNIT DECIMALS [OP LIMIT]   (OP: <=, < or >=; UNIT may be "")
#   report_skipped NAME WHY
#   report_failed NAME WHY
# A figure over its goal, or one that failed, sets figures_missed; the script ends with
# `exit "$figures_missed"`.
figures_missed=0

report_figure() {
  local name=$1 value=$2 unit=$3 decimals=$4 op=${5:-} limit=${6:-} line
  line=$(awk -v name="$name" -v value="$value" -v unit="$unit" -v d="$decimals" -v op="$op" \
    -v limit="$limit" 'BEGIN {
      u = (unit == "") ? "" : " " unit
      shown = sprintf("%.*f", d, value)
      line = sprintf("figure: %s: %s%s", name, shown, u)
      value = shown + 0  # the verdict is of the value and the limit as shown
      limit = sprintf("%.*f", d, limit) + 0
      if (op != "") {
        if (op == "<=") met = value + 0 <= limit + 0
        else if (op == "<") met = value + 0 < limit + 0
        else if (op == ">=") met = value + 0 >= limit + 0
        else { print "report_figure: no comparison " op > "/dev/stderr"; exit 2 }
        line = line sprintf(" (goal %s %.*f%s): %s", op, d, limit, u, met ? "OK" : "OVER")
      }
      print line
    }') || return 2
  echo "$line"
  [[ "$line" != *": OVER" ]] || figures_missed=1
}

report_skipped() {
  echo "figure: $1: SKIPPED ($2)"
}

report_failed() {
  echo "figure: $1: FAILED ($2)"
  figures_missed=1
}
