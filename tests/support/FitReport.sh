#!/bin/sh
# The fit reports of the widget tests' pictures (Screenshot.h), in KOV_SCREENSHOT_DIR when the
# run names one, else in the given folder. "clear" removes them before the widget tests run;
# "check" lists every row that FitAccepted.txt does not accept and then fails.
# FitReport.sh clear|check <folder>
set -eu
step=$1
folder=${KOV_SCREENSHOT_DIR:-$2}
mkdir -p "$folder"
cd "$folder"
case $step in
clear)
    rm -f ./*/fit-report.txt
    ;;
check)
    reports=$(find . -mindepth 2 -maxdepth 2 -name fit-report.txt | sort)
    rows=0
    failed=0
    for report in $reports; do
        library=$(basename "$(dirname "$report")")
        rows=$((rows + $(wc -l < "$report")))
        if grep -v '^accepted: ' "$report" | sed "s|^|$library/|" | grep .; then
            failed=1
        fi
    done
    echo "$rows rows in $(echo "$reports" | grep -c . || true) fit reports of $folder"
    [ "$failed" -eq 0 ] || { echo "rows above are not in tests/support/FitAccepted.txt"; exit 1; }
    ;;
esac
