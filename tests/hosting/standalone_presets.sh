#!/usr/bin/env bash
# Uses the standalone application as a person would, under a private, empty home: the first start
# writes the five factory Anti-Key presets and "ui_settings.xml"; two presets are saved through the
# Save dialog; "<", ">" and Undo step between them (the preset name in the footer and the selected
# root note show which is loaded); the window is moved; after a restart it comes back where it
# was left. Needs xdotool and ImageMagick (skipped without them).
set -u
app="$1"
shots="$2"
. "$(dirname "${BASH_SOURCE[0]}")/waiting.sh"

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: ctest runs this on a display of its own (tests/support/with_own_display.sh)" >&2
    exit 1
fi

magick_convert=$(command -v convert-im6.q16 || command -v convert || true)
magick_compare=$(command -v compare-im6.q16 || command -v compare || true)
if ! command -v xdotool >/dev/null 2>&1 || ! command -v import >/dev/null 2>&1 \
   || [ -z "$magick_convert" ] || [ -z "$magick_compare" ]; then
    echo "xdotool or ImageMagick missing: skipped"
    exit 77
fi

scratch=$(mktemp -d)
home="$scratch/home"
config="$scratch/config"
product="$config/Fenwarp Audio/Kestrelwave"
mkdir -p "$home" "$config" "$shots"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"

pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT

fail() {
    echo "$1" >&2
    import -window root "$shots/standalone-presets-failure.png" 2>/dev/null
    exit 1
}

start_app() {
    HOME="$home" XDG_CONFIG_HOME="$config" "$app" >>"$scratch/out.log" 2>&1 &
    pid=$!
}

quit_app() {
    kill -INT "$pid"
    wait_until 60 process_ended "$pid" || fail "the application did not quit after SIGINT"
    wait "$pid" || fail "the application ended with an error"
    pid=""
}

# "width height x y" of the top-level window with the given title, once it holds an editor.
window_geometry() {
    xwininfo -root -tree 2>/dev/null | grep "\"$1\": (\"Kestrelwave\"" | head -1 \
        | sed -nE 's/.* ([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+) .*/\1 \2 \3 \4/p'
}

# The editor is 1200 x 820 times 1.0, 1.25 or 1.5, inside a one-pixel border.
main_window_shown_or_ended() {
    process_ended "$pid" && return 0
    local geometry
    geometry=$(window_geometry Kestrelwave)
    [ -n "$geometry" ] || return 1
    read -r width height x y <<<"$geometry"
    case "$width" in 1202|1502|1802) return 0 ;; esac
    return 1
}

wait_for_main_window() {
    width=0
    wait_until 60 main_window_shown_or_ended
    process_ended "$pid" && { cat "$scratch/out.log" >&2; fail "the application ended early"; }
    case "$width" in 1202|1502|1802) ;; *) fail "no window holding the editor appeared" ;; esac
    sleep 0.5
}

# Screen points of the controls used here, worked out as the editor lays itself out (each scaled
# size rounded on its own, halves to even).
compute_layout() {
    eval "$(awk -v s="$scale" -v ex="$editor_x" -v ey="$editor_y" '
        function S(k,   v, f, d) { v = k * s; f = int (v); d = v - f
                                   if (d > 0.5) return f + 1; if (d < 0.5) return f; return f % 2 == 0 ? f : f + 1 }
        BEGIN {
            W = S(1200); H = S(820)
            o = W - 2 * S(34) - S(10) - S(64) - S(6) - S(8) - S(60)
            note = S(28); noteX = S(200) + int ((o - S(200) - (12 * note + 22)) / 2) + S(44); noteY = int ((S(64) - note) / 2)
            for (i = 0; i <= 4; i += 2) {
                printf "note%d_x=%d; note%d_face_x=%d; ", i, ex + noteX + i * (note + 2) + int (note / 2), i, ex + noteX + i * (note + 2) + int (note / 4)
            }
            printf "note_y=%d; ", ey + noteY + int (note / 2)
            rowY = H - S(40) - S(6) + int ((S(40) - S(24)) / 2); bar_y = ey + rowY + int (S(24) / 2)
            redoX = W - S(8) - S(56); undoX = redoX - S(8) - S(56)
            a = S(16) + S(560) + S(8) + S(4)
            nameW = undoX - 2 * (S(8) + 8 + S(30)) - a - S(60) - S(50) - S(40); if (nameW < S(60)) nameW = S(60)
            labelX = a + S(30) + 4; nextX = labelX + nameW + 4; saveX = nextX + S(30) + 4
            printf "bar_y=%d; prev_x=%d; next_x=%d; save_x=%d; undo_x=%d; ", bar_y, ex + a + int (S(30) / 2), ex + nextX + int (S(30) / 2), ex + saveX + int (S(50) / 2), ex + undoX + int (S(56) / 2)
            printf "name_crop=%dx%d+%d+%d; ", nameW - 8, S(24) - 8, ex + labelX + 4, ey + rowY + 4
            printf "away_x=%d; away_y=%d\n", ex + int (W / 2), ey + S(500)
        }')"
}

click_at() {
    xdotool mousemove "$1" "$2" click 1
    # Away from every control, so no hover shading stays in the pictures.
    xdotool mousemove "$away_x" "$away_y"
}

shoot() { import -window root "$scratch/root.png"; }

# The middle of the preset name in the footer, from the last screen shot.
name_picture() { "$magick_convert" "$scratch/root.png" -crop "$name_crop" +repage "$scratch/$1.png"; }

# Whether a picture shows more than a plain background: text is drawn in it.
inked() {
    local deviation
    deviation=$("$magick_convert" "$scratch/$1.png" -format '%[fx:standard_deviation]' info:)
    awk -v d="$deviation" 'BEGIN { exit (d > 0.02) ? 0 : 1 }'
}

same_picture() {
    local differing
    differing=$("$magick_compare" -metric AE "$scratch/$1.png" "$scratch/$2.png" null: 2>&1)
    [ "$differing" = "0" ]
}

# Which of the notes C and D shows as selected in the last screen shot: its face differs from
# that of E, never selected here.
face() { "$magick_convert" "$scratch/root.png" -format "%[hex:p{$1,$note_y}]" info:; }
selected_note() {
    local reference
    reference=$(face "$note4_face_x")
    [ "$(face "$note0_face_x")" != "$reference" ] && echo 0
    [ "$(face "$note2_face_x")" != "$reference" ] && echo 2
}

# Whether the footer shows the name pictured as $1 and root note $2 is the selected one.
shows() {
    shoot
    name_picture shown
    same_picture shown "$1" && [ "$(selected_note)" = "$2" ]
}

# Waits until the footer shows the name pictured as $1 and root note $2 is the selected one.
expect_shown() { wait_until 30 shows "$1" "$2" || fail "$3"; }

# Waits until the footer shows a name other than the one pictured as $1, with root note $2
# selected, and keeps it for a moment (a repaint may be under way); pictures it as $3.
new_name_settled() {
    shoot
    name_picture "$3"
    inked "$3" || return 1
    same_picture "$3" "$1" && return 1
    [ "$(selected_note)" = "$2" ] || return 1
    sleep 0.3
    shoot
    name_picture settled
    same_picture settled "$3"
}
expect_new_name() { wait_until 30 new_name_settled "$1" "$2" "$3" || fail "$4"; }

# Saves under the typed name $1 and expects the file $2.
save_as() {
    click_at "$save_x" "$bar_y"
    local dialog=""
    dialog_shown() { dialog=$(window_geometry "Save Preset"); [ -n "$dialog" ]; }
    wait_until 30 dialog_shown || fail "Save opened no dialog"
    read -r dw dh dx dy <<<"$dialog"
    dialog_closed() { [ -z "$(window_geometry "Save Preset")" ]; }
    # A sanitizer build on a busy machine can drop keys typed quickly; the name is then typed
    # again over the whole box while the dialog is still open.
    for _ in 1 2 3; do
        # The file name box sits above the dialog's buttons.
        xdotool mousemove $((dx + dw / 2)) $((dy + dh - 64)) click 1
        sleep 0.3
        xdotool key ctrl+a
        xdotool type --delay 80 "$1"
        xdotool key Return
        wait_until 20 dialog_closed && break
    done
    wait_until 30 test -f "$product/Presets/$2" || fail "Save of \"$1\" did not write $2"
    xdotool mousemove "$away_x" "$away_y"
}

#==============================================================================
start_app
wait_for_main_window
scale=$(awk -v w="$width" 'BEGIN { printf "%g", (w - 2) / 1200 }')
editor_x=$((x + 1))
editor_y=$((y + height - 1 - $(awk -v s="$scale" 'BEGIN { printf "%d", int (820 * s + 0.5) }')))
compute_layout
echo "first start: window ${width}x${height}+${x}+${y}, scale $scale"

for name in "Vocal Cut-Through" "Kick Punch" "Bass Clarity" "Mix Separation" "Presence Boost"; do
    [ -s "$product/Presets/Anti-Key Presets/$name.kwpreset" ] || fail "factory preset \"$name\" missing"
done
stored_scale=$(sed -nE 's/.*guiScale="([^"]*)".*/\1/p' "$product/ui_settings.xml" 2>/dev/null)
awk -v a="$stored_scale" -v b="$scale" 'BEGIN { exit (a != "" && a + 0 == b + 0) ? 0 : 1 }' \
    || fail "ui_settings.xml holds the scale \"$stored_scale\", not $scale"

# Two presets: "My Mix" on root C, "Other" on root D. Saving shows the name.
name_shown() { shoot; name_picture unsaved; inked unsaved; }
wait_until 30 name_shown || fail "the footer shows no preset name"
save_as "My Mix.kwpreset" "My Mix.kwpreset"
expect_new_name unsaved 0 my-mix "the preset name did not change when saving \"My Mix\""
click_at "$note2_x" "$note_y"
save_as "Other" "Other.kwpreset" # the extension is added
expect_new_name my-mix 2 other "the preset name did not change when saving \"Other\" on root D"

# The list is "My Mix", "Other", with "Other" current.
click_at "$prev_x" "$bar_y" # "<"
expect_shown my-mix 0 "\"<\" did not load \"My Mix\" (root C)"
click_at "$next_x" "$bar_y" # ">"
expect_shown other 2 "\">\" did not load \"Other\" (root D)"
click_at "$undo_x" "$bar_y" # "Undo"
expect_shown my-mix 0 "Undo did not bring back \"My Mix\" (root C)"
"$magick_convert" "$scratch/root.png" -crop "${width}x${height}+${x}+${y}" +repage "$shots/standalone-presets.png"

# Move the window; the editor looks at its position once a second.
wid=$(xdotool search --pid "$pid" --name '^Kestrelwave$' | head -1)
xdotool windowmove "$wid" 137 91
wait_until 30 grep -q 'windowX="137" windowY="91"' "$product/ui_settings.xml" \
    || fail "the moved window's position was not saved"
quit_app

# The wrapper keeps a position of its own; without it only ours can bring the window back.
rm -f "$home/.config/Kestrelwave.settings"
start_app
wait_for_main_window
echo "second start: window ${width}x${height}+${x}+${y}"
back_where_left() {
    read -r width height x y <<<"$(window_geometry Kestrelwave)"
    [ "$x $y" = "137 91" ]
}
wait_until 30 back_where_left || fail "the window came back at $x,$y, not where it was left (137,91)"
quit_app
exit 0
