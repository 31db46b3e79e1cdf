# What the scripts share, sourced from the top of the tree (each script
# changes there first): installing what is missing, and laying out a fresh
# copy of the demo node.

# Debian packages found missing by want_command and want_package, for
# install_missing.
missing=()

# want_command COMMAND PACKAGE: PACKAGE is missing unless COMMAND runs.
want_command() {
  command -v "$1" >/dev/null || missing+=("$2")
}

# want_package PACKAGE: missing unless dpkg has it installed.
want_package() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' installed$' || missing+=("$1")
}

# want_file FILE PACKAGE: PACKAGE is missing unless FILE exists.
want_file() {
  [ -e "$1" ] || missing+=("$2")
}

# The cross compiler for Windows, with the zlib it links in, and wine to
# run what it builds.
want_mingw() {
  want_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
  want_file /usr/x86_64-w64-mingw32/include/zlib.h libz-mingw-w64-dev
}
want_wine() {
  want_command wine wine
  want_file /usr/lib/wine/wine64 wine64
}

# install_missing [APT-GET OPTION...]: installs what the wants found missing
# (scripts/apt-install.sh: through sudo unless root), nothing when none is.
install_missing() {
  [ ${#missing[@]} -eq 0 ] || scripts/apt-install.sh "$@" "${missing[@]}"
  missing=()
}

# copy_demo_node NODE PROGRAM [NODE_AS_THE_PROGRAM_SEES_IT]: NODE afresh,
# a copy of demo/node with PROGRAM in it under its own name and KORVEN.CTL
# naming the node's paths (as the program sees them: wine's "Z:\..." for
# korven.exe).
copy_demo_node() {
  local node=$1 program=$2 seen=${3:-$1}
  rm -rf "$node"
  mkdir -p "$node"
  cp -r demo/node/. "$node"
  cp "$program" "$node/"
  sed -e "s|@NODE@|$(printf '%s' "$seen" | sed 's/[\\&|]/\\&/g')|g" demo/KORVEN.CTL.in \
    >"$node/KORVEN.CTL"
}
