# Sourced by the install tests (<source folder> <build folder> as their
# arguments): src and build, a throw-away folder $work removed at exit and
# holding HOME, and no make jobserver handed down from a make above.
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
unset MAKEFLAGS MAKELEVEL MFLAGS
