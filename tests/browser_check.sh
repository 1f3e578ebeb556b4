#!/usr/bin/env bash
# Opens the pages that brhtml.exe wrote for the browser check in Chromium,
# headless, and checks that each page's title and body text arrive as the
# characters they are: <name>.expected beside <name>.html holds them in
# UTF-8, one line each. Every page named must be there: those after the
# folder, or without them every page the suites write.
#   browser_check.sh FOLDER [PAGE...]
set -euo pipefail
folder=$(realpath -- "$1")
shift
pages=("$@")
[ ${#pages[@]} -gt 0 ] || pages=(kana mostly-ascii memo-utf8 utf16 utf8-shift-jis utf8-memo)

profile=$(mktemp -d /tmp/brhtml-chromium.XXXXXX)
trap 'rm -rf "$profile"' EXIT

# Text between the first <tag> and </tag> of the document, without the
# white space at its ends; the document is read as one line.
between() {
    local tag=$1
    tr -d '\r\n' | sed -n "s:.*<$tag>\(.*\)</$tag>.*:\1:p" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//'
}

failed=0
for name in "${pages[@]}"; do
    page="$folder/$name.html"
    expected="$folder/$name.expected"
    if [ ! -f "$page" ] || [ ! -f "$expected" ]; then
        echo "$name: no page to open (did brhtml.exe run?)" >&2
        failed=1
        continue
    fi
    # --dump-dom prints the document as the browser decoded it, in UTF-8.
    dom=$(chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$profile" --dump-dom "file://$page" 2>/dev/null)
    title=$(printf '%s' "$dom" | between title)
    body=$(printf '%s' "$dom" | between body)
    want_title=$(sed -n 1p "$expected")
    want_body=$(sed -n 2p "$expected")
    if [ "$title" != "$want_title" ] || [ "$body" != "$want_body" ]; then
        echo "$name: Chromium shows title '$title' and body '$body'; expected '$want_title' and '$want_body'" >&2
        failed=1
    else
        echo "$name: '$title' / '$body'"
    fi
done
exit $failed
