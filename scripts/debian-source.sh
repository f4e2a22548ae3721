# Sourced by scripts/web-setup and tools/fuzz/build, which build libraries from Debian's own
# source packages (with Debian's patches) rather than download anything else.
#   enable_source_lists       adds the deb-src entries apt-get source needs; returns 1 when
#                             they were there already, 0 when it added them (then apt-get update)
#   fetch_source PACKAGE DIR  unpacks PACKAGE's source into DIR once, prints its folder
# Both expect $sudo ("" as root, else "sudo").

# The deb-src entries go into a file of their own, beside the machine's list and copied from it
# (same mirrors, same suites), so the machine's list itself is never edited.
enable_source_lists() {
  local list=/etc/apt/sources.list.d/debian.sources
  local out=/etc/apt/sources.list.d/debian-src.sources
  if [[ -f $out ]] || grep -qs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list "$list"; then
    return 1  # already there
  fi
  if [[ -f $list ]]; then
    sed -n '/^Types:/s/.*/Types: deb-src/p; /^\(URIs\|Suites\|Components\|Signed-By\):/p; /^$/p' \
      "$list" | $sudo tee "$out" >/dev/null
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/debian-src.list >/dev/null
  fi
}

fetch_source() {
  local package=$1 src=$2 dir
  mkdir -p "$src"
  dir=$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$package-[0-9]*" | sort | tail -1)
  [[ -n $dir ]] && { echo "$dir"; return 0; }
  (cd "$src" && apt-get source -qq "$package" >/dev/null 2>&1) ||
    { echo "apt-get source $package failed" >&2; return 1; }
  find "$src" -maxdepth 1 -mindepth 1 -type d -name "$package-[0-9]*" | sort | tail -1
}
