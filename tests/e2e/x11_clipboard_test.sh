#!/usr/bin/env bash
# Real programs on both ends of the clipboard: an X11 program (xclip),
# Chromium or LibreOffice (Writer, Calc) copies, brhtml.exe converts under
# Wine, and an X11 program pastes what it wrote. Wine's X11 driver bridges
# the two clipboards; nothing here writes the clipboard from the Windows
# side, so brhtml.exe finds it as the X11 program left it.
#
# Usage: x11_clipboard_test.sh DRIVER_EXE (brhtml_e2e_driver.exe), on an X
# display (xvfb-run) with the suite's Wine prefix in WINEPREFIX. Every row
# fails loudly when a program does not start or a copy never arrives.
set -euo pipefail
driver=$(realpath -- "$1")

die() {
    echo "$*" >&2
    exit 1
}
for tool in xclip xdotool chromium soffice wine; do
    command -v "$tool" >/dev/null || die "$tool is missing (tools/test installs it)"
done
[ -n "${DISPLAY:-}" ] || die "no X display: run under xvfb-run"
[ -f "$driver" ] || die "no driver at $driver"

# The rows' files; Chromium's and LibreOffice's profiles in folders of their
# own.
work=$(mktemp -d /tmp/brhtml-x11.XXXXXX)
profile=$(mktemp -d /tmp/brhtml-chromium.XXXXXX)
office_profile=$(mktemp -d /tmp/brhtml-libreoffice.XXXXXX)
keeper_pid="" chromium_pid="" xclip_pid="" office_groups=()

# Ends a process this script started, by its id: asked first, then forced.
stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Ends a process group this script started (its leader's id): asked first,
# then forced.
stop_group() {
    local pgid=$1
    kill -- "-$pgid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 -- "-$pgid" 2>/dev/null || break
        sleep 0.2
    done
    kill -KILL -- "-$pgid" 2>/dev/null || true
    wait "$pgid" 2>/dev/null || true
}

cleanup() {
    local group
    for group in "${office_groups[@]}"; do
        stop_group "$group"
    done
    stop "$chromium_pid"
    stop "$xclip_pid"
    # The driver keeping the desktop ends by itself once its file is gone.
    rm -f "$work/desktop-up"
    if [ -n "$keeper_pid" ]; then
        for _ in $(seq 50); do
            kill -0 "$keeper_pid" 2>/dev/null || break
            sleep 0.2
        done
        stop "$keeper_pid"
    fi
    rm -rf "$work" "$profile" "$office_profile"
}
trap cleanup EXIT

# Runs the command every 0.2 s until it succeeds; false after SECONDS.
wait_until() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
}

# Whether an X11 program pastes exactly the bytes of the file (kept in
# $work/pasted).
pastes() {
    xclip -o -selection clipboard -t UTF8_STRING >"$work/pasted" 2>/dev/null && cmp -s "$work/pasted" "$1"
}

offers_html() {
    xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx 'text/html'
}

show() {
    echo "----"
    cat "$1"
    echo
    echo "----"
}

# Runs brhtml.exe through the driver with the steps (see clipboard_driver.cpp)
# and shows what it reports.
run_brhtml() {
    local status=0
    wine "$driver" run "$@" >"$work/driver.log" 2>&1 || status=$?
    sed 's/^/  /' "$work/driver.log"
    return $status
}

# After the run: what an X11 program pastes must be the file's bytes.
check_paste() {
    local row=$1 expected=$2
    if ! wait_until 10 pastes "$expected"; then
        echo "$row: an X11 program pastes" >&2
        show "$work/pasted" >&2
        echo "expected" >&2
        show "$expected" >&2
        cmp "$work/pasted" "$expected" >&2 || true
        return 1
    fi
    echo "$row: pasted as expected"
}

# An X11 program copies TEXT (UTF-8); brhtml.exe runs with the STEPS; an
# X11 program pastes EXPECTED (UTF-8, LF line ends).
x11_text_row() {
    local row=$1 text=$2 expected=$3
    shift 3
    printf '%s' "$text" >"$work/copied"
    printf '%s' "$expected" >"$work/expected"
    stop "$xclip_pid"
    # -quiet: in the foreground, so this script knows its id; it serves the
    # copy until another program takes the clipboard.
    printf '%s' "$text" | xclip -quiet -selection clipboard -i >"$work/xclip.log" 2>&1 &
    xclip_pid=$!
    if ! wait_until 10 pastes "$work/copied"; then
        echo "$row: xclip's copy never arrived on the X clipboard" >&2
        cat "$work/xclip.log" >&2
        return 1
    fi
    run_brhtml "$@" || {
        echo "$row: brhtml.exe did not run as scripted" >&2
        return 1
    }
    check_paste "$row" "$work/expected"
}

# Chromium shows the page; it is opened once for both of its rows.
page_title="brhtml real clipboard"
start_chromium() {
    cat >"$work/page.html" <<EOF
<!DOCTYPE html>
<html><head><meta charset="UTF-8"><title>$page_title</title></head>
<body>
<p>日本語の<b>太字</b> 😀 한국어</p>
<p><a href="http://example.com/ja">http://example.com/ja</a></p>
</body></html>
EOF
    chromium --no-sandbox --user-data-dir="$profile" --no-first-run --no-default-browser-check \
        --disable-background-networking --disable-component-update --disable-sync --disable-gpu --disable-quic \
        --password-store=basic --window-position=0,0 --window-size=800,600 \
        "file://$work/page.html" >"$work/chromium.log" 2>&1 &
    chromium_pid=$!
    if ! wait_until 90 page_shown_or_chromium_gone || ! page_shown; then
        kill -0 "$chromium_pid" 2>/dev/null || echo "Chromium ended" >&2
        tail -n 20 "$work/chromium.log" >&2
        die "Chromium did not show the page"
    fi
}
page_shown() {
    xdotool search --name "^$page_title" >/dev/null 2>&1
}
page_shown_or_chromium_gone() {
    page_shown || ! kill -0 "$chromium_pid" 2>/dev/null
}

# Selects the whole page with the keyboard and copies it: a click focuses
# the page (below its text, away from the link), then ctrl+a, ctrl+c.
# Waits for Chromium's copy (it offers text/html); three tries.
chromium_copy() {
    for _ in 1 2 3; do
        xdotool mousemove 400 300 click 1
        sleep 0.3
        xdotool key ctrl+a
        xdotool key ctrl+c
        if wait_until 10 offers_html; then
            return 0
        fi
    done
    return 1
}

# Chromium copies the page; brhtml.exe takes the HTML offer: an X11 program
# pastes Chromium's markup, the fragment between the markers, as text.
chromium_html_row() {
    local row="Chromium copies, brhtml.exe takes the fragment"
    chromium_copy || {
        echo "$row: Chromium's copy never arrived (no text/html on the X clipboard)" >&2
        return 1
    }
    xclip -o -selection clipboard -t text/html >"$work/offered.html"
    local piece
    for piece in '日本語の<b>太字</b> 😀 한국어</p>' '<a href="http://example.com/ja"' '>http://example.com/ja</a>'; do
        if ! grep -qF -- "$piece" "$work/offered.html"; then
            echo "$row: Chromium's markup lacks $piece" >&2
            show "$work/offered.html" >&2
            return 1
        fi
    done
    # Wine's bridge puts the markup between the markers and a line feed
    # after it, inside the fragment.
    { cat "$work/offered.html"; printf '\n'; } >"$work/expected"
    run_brhtml yes:html || {
        echo "$row: brhtml.exe did not run as scripted" >&2
        return 1
    }
    check_paste "$row" "$work/expected"
}

# Chromium copies the page; brhtml.exe is told No to the HTML offer and
# converts Chromium's text.
chromium_text_row() {
    local row="Chromium copies, brhtml.exe converts the text"
    chromium_copy || {
        echo "$row: Chromium's copy never arrived (no text/html on the X clipboard)" >&2
        return 1
    }
    printf '%s' $'日本語の太字 😀 한국어\n\nhttp://example.com/ja' >"$work/copied"
    xclip -o -selection clipboard -t UTF8_STRING >"$work/offered.txt"
    if ! cmp -s "$work/offered.txt" "$work/copied"; then
        echo "$row: Chromium's text is" >&2
        show "$work/offered.txt" >&2
        echo "expected" >&2
        show "$work/copied" >&2
        return 1
    fi
    printf '%s' $'日本語の太字 😀 한국어<br>\n<br>\n<a href="http://example.com/ja">http://example.com/ja</a>' \
        >"$work/expected"
    run_brhtml no:html yes:lines yes:url:http://example.com/ja || {
        echo "$row: brhtml.exe did not run as scripted" >&2
        return 1
    }
    check_paste "$row" "$work/expected"
}

# LibreOffice runs visibly on the display (only then does it own the
# selection), once: the first document starts it, later ones go to the
# running instance. Its profile is written before that start, so that it
# shows no tip of the day or first-run wizard, keeps no lock files and
# offers no recovery after it is ended.
start_libreoffice() {
    local document=$1 title=$2
    if [ ! -e "$office_profile/user/registrymodifications.xcu" ]; then
        mkdir -p "$office_profile/user"
        cat >"$office_profile/user/registrymodifications.xcu" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseLocking" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
EOF
    fi
    # soffice starts oosplash, which ends once soffice.bin runs: each start
    # gets a process group of its own (setsid, whose id is then the job's,
    # as a script runs its jobs in its own group), which cleanup ends.
    SAL_USE_VCLPLUGIN=gen setsid soffice -env:UserInstallation="file://$office_profile" --norestore --nologo \
        "$document" >>"$work/libreoffice.log" 2>&1 &
    office_groups+=("$!")
    office_title=$title
    if ! wait_until 90 office_window_shown; then
        tail -n 20 "$work/libreoffice.log" >&2
        die "LibreOffice did not show $document"
    fi
}
office_window_shown() {
    xdotool search --name "^$office_title" >/dev/null 2>&1
}

# Writer's document: a line with Japanese, a bold word and an emoji, and a
# link; none of it was on the clipboard before.
writer_document() {
    cat >"$work/brhtml-writer.fodt" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
    xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
    xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
    xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
    xmlns:xlink="http://www.w3.org/1999/xlink"
    office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"
    style:font-weight-asian="bold" style:font-weight-complex="bold"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p>文書の<text:span text:style-name="T1">強調</text:span> 🎉</text:p>
<text:p><text:a xlink:type="simple" xlink:href="http://example.com/writer">文書のリンク</text:a></text:p>
</office:text></office:body></office:document>
EOF
}

# Calc's document: two columns of three rows, Japanese and an emoji beside
# numbers.
calc_document() {
    cat >"$work/brhtml-calc.fods" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
    xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
    xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
    office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="表">
<table:table-row><table:table-cell office:value-type="string"><text:p>品名</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>価格</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>りんご 🍎</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="120"><text:p>120</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>みかん</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="80"><text:p>80</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
EOF
}

# Whether the X clipboard offers text/html holding each piece (the markup
# kept in $work/offered.html).
offers_html_with() {
    xclip -o -selection clipboard -t text/html >"$work/offered.html" 2>/dev/null || return 1
    local piece
    for piece in "$@"; do
        grep -qF -- "$piece" "$work/offered.html" || return 1
    done
}

# Copies in LibreOffice with the keys, after a click into its window (it
# covers the screen, Chromium's window too); three tries until the check (a
# command) succeeds.
office_copy() {
    local keys=$1
    shift
    for _ in 1 2 3; do
        xdotool mousemove 400 300 click 1
        sleep 0.3
        # shellcheck disable=SC2086 # one key chord a word
        xdotool key $keys
        if wait_until 10 "$@"; then
            return 0
        fi
    done
    return 1
}

# Writer copies formatted text; brhtml.exe takes the HTML offer: an X11
# program pastes the markup Writer offered. Writer ends its text/html with a
# NUL byte, which Wine's bridge keeps in "HTML Format" before the line feed
# and the end marker it adds: the fragment is found across it, and the
# NUL never comes back.
writer_html_row() {
    local row="Writer copies, brhtml.exe takes the fragment"
    local pieces=('文書の<b>強調</b>' '🎉' '<a href="http://example.com/writer">文書のリンク</a>')
    xclip -o -selection clipboard -t UTF8_STRING >"$work/before" 2>/dev/null || true
    writer_document
    start_libreoffice "$work/brhtml-writer.fodt" "brhtml-writer.fodt"
    office_copy "ctrl+a ctrl+c" offers_html_with "${pieces[@]}" || {
        echo "$row: Writer's copy never arrived (no text/html with its text and markup on the X clipboard)" >&2
        [ -s "$work/offered.html" ] && show "$work/offered.html" >&2
        return 1
    }
    # The expected paste: Writer's markup without the NUL it ends with, and
    # the line feed Wine's bridge puts after it inside the fragment.
    local size
    size=$(wc -c <"$work/offered.html")
    if [ "$(tail -c 1 "$work/offered.html" | od -An -tx1 | tr -d ' ')" = 00 ]; then
        size=$((size - 1))
    fi
    { head -c "$size" "$work/offered.html"; printf '\n'; } >"$work/expected"
    if [ "$(tr -d '\0' <"$work/expected" | wc -c)" -ne "$(wc -c <"$work/expected")" ]; then
        echo "$row: Writer's markup holds a NUL byte before its end" >&2
        return 1
    fi
    if cmp -s "$work/expected" "$work/before"; then
        echo "$row: the clipboard held Writer's markup before Writer copied" >&2
        return 1
    fi
    run_brhtml yes:html || {
        echo "$row: brhtml.exe did not run as scripted" >&2
        return 1
    }
    check_paste "$row" "$work/expected"
}

# Calc copies a range; brhtml.exe is told No to the HTML offer and converts
# the cells' text: a tab between cells, a line break after each row.
calc_text_row() {
    local row="Calc copies a range, brhtml.exe converts the cells"
    printf '%s' $'品名\t価格\nりんご 🍎\t120\nみかん\t80\n' >"$work/copied"
    printf '%s' $'品名\t価格<br>\nりんご 🍎\t120<br>\nみかん\t80<br>\n' >"$work/expected"
    if pastes "$work/copied"; then
        echo "$row: the clipboard held the cells' text before Calc copied" >&2
        return 1
    fi
    calc_document
    start_libreoffice "$work/brhtml-calc.fods" "brhtml-calc.fods"
    # From the first cell to the last one used.
    office_copy "ctrl+Home ctrl+shift+End ctrl+c" pastes "$work/copied" || {
        echo "$row: Calc's copy never arrived; an X11 program pastes" >&2
        show "$work/pasted" >&2
        echo "expected" >&2
        show "$work/copied" >&2
        return 1
    }
    offers_html || {
        echo "$row: Calc's copy offers no text/html" >&2
        return 1
    }
    run_brhtml no:html yes:lines || {
        echo "$row: brhtml.exe did not run as scripted" >&2
        return 1
    }
    check_paste "$row" "$work/expected"
}

# Wine's desktop, and with it the clipboard bridge, must stay up from the
# copy to the paste: the driver keeps it until its file is removed.
wine "$driver" keep-desktop "Z:${work//\//\\}" >"$work/keeper.log" 2>&1 &
keeper_pid=$!
desktop_up_or_keeper_gone() {
    [ -e "$work/desktop-up" ] || ! kill -0 "$keeper_pid" 2>/dev/null
}
if ! wait_until 120 desktop_up_or_keeper_gone || [ ! -e "$work/desktop-up" ]; then
    cat "$work/keeper.log" >&2
    die "Wine's desktop did not come up (did the driver start?)"
fi

failed=0
x11_text_row "xclip copies Japanese text" \
    $'日本語のテキスト\n詳細は http://example.jp/a と https://example.jp/b へ\n' \
    $'日本語のテキスト<br>\n詳細は <a href="http://example.jp/a">http://example.jp/a</a> と https://example.jp/b へ<br>\n' \
    yes:lines yes:url:http://example.jp/a no:url:https://example.jp/b || failed=1
x11_text_row "xclip copies emoji and hangul" \
    $'café 😀 한국어\nhttp://example.com/' \
    $'café 😀 한국어<br>\n<a href="http://example.com/">http://example.com/</a>' \
    yes:lines yes:url:http://example.com/ || failed=1
start_chromium
chromium_html_row || failed=1
chromium_text_row || failed=1
# LibreOffice's window then lies above Chromium's, which stays open.
writer_html_row || failed=1
calc_text_row || failed=1
exit $failed
