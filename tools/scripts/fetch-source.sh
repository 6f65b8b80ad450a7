#!/bin/bash
# fetch-source.sh PACKAGE DIRECTORY FILE: unpacks the Debian source package
# PACKAGE as DIRECTORY, unless DIRECTORY/FILE is there already. Debian
# builds cpp-httplib and zstd for Linux only; the Windows build takes their
# source packages, the same versions as the Linux build's, kept once on the
# machine as GoogleTest's source is. apt reads the machine's own archives
# as source archives here, from lists of its own, and leaves its
# configuration as it is. Needs root for apt, dpkg-dev to unpack.
set -euo pipefail
package=${1:?package} target=${2:?directory} marker=${3:?file that shows it is there}
[[ -f $target/$marker ]] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/sources.list.d"
: >"$work/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f $list ]] && sed -n 's/^deb /deb-src /p' "$list" >>"$work/sources.list"
done
for list in /etc/apt/sources.list.d/*.sources; do
  [[ -f $list ]] && sed 's/^Types: deb$/Types: deb-src/' "$list" >"$work/sources.list.d/${list##*/}"
done
options=(-qq -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/sources.list.d"
         -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
apt-get "${options[@]}" update
(cd "$work" && apt-get "${options[@]}" source "$package" >/dev/null)
mkdir -p "$(dirname "$target")"
mv "$work/$package"-*/ "$target"
