#!/bin/sh
# Makes the demo clip and renders it through a few Mass and Lift settings.
#
# usage: tools/render-demo.sh BUILD_DIR OUT_DIR
#
# BUILD_DIR is a configured and built tree holding renderer/tavorn-render and
# tools/make-demo-material; OUT_DIR receives demo-dry.wav and, per setting, the render and a
# picture of what it did (demo-NAME.wav, demo-NAME.png).
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR OUT_DIR" >&2
    exit 1
fi

build_dir=$1
out_dir=$2
render="$build_dir/renderer/tavorn-render"
make_demo="$build_dir/tools/make-demo-material"

for program in "$render" "$make_demo"; do
    if [ ! -x "$program" ]; then
        echo "$0: $program is missing; build the targets tavorn-render and make-demo-material first" >&2
        exit 1
    fi
done

mkdir -p "$out_dir"
dry="$out_dir/demo-dry.wav"
"$make_demo" "$dry"

# The clip is 12 s long: the Lift build-ups rise over the first 10 s and drop back to nothing
# half a second later, the way a build-up leads into a drop.
build_up="0:0,10:1,10.5:0"

render_demo() {
    name=$1
    shift
    echo "== $name: $*"
    "$render" "$dry" "$out_dir/demo-$name.wav" --report "$out_dir/demo-$name.png" "$@"
    echo
}

render_demo mass            --mass 0.7 --drive 6 --style classic
render_demo mass-focus      --mass 0.8 --voicing focus --drive 6 --tone 0.3 --style classic
render_demo lift-bloom      --style bloom   --lift-ramp "$build_up"
render_demo lift-spiral     --style spiral  --lift-ramp "$build_up"
render_demo lift-ascend     --style ascend  --lift-ramp "$build_up"
render_demo mass-and-lift   --mass 0.7 --drive 4 --style surge --lift-ramp "$build_up"
