#!/usr/bin/env bash
# Checks the Debian package as a user installs it: lintian's verdict, its
# file list, its dependencies (worked out by dpkg-shlibdeps, none of the
# sanitizers), a desktop entry that desktop menus take and that opens audio
# files, man pages that format without warnings, a changelog of the package's
# version, and a tolva that runs and links no window library.
# Usage: check-package.sh DEB WORK_FOLDER
set -euo pipefail

deb=$1 work=$2
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"

echo "== lintian"
# Errors and warnings fail, unless overridden; every override says why, in
# the comment right above it, which lintian shows with the override.
overrides=./usr/share/lintian/overrides/vesk-tolva-bank-maker
if dpkg-deb --fsys-tarfile "$deb" | tar -x -O "$overrides" >"$work/overrides" 2>/dev/null; then
    awk '/^#/ { reason = 1; next }
         /^[[:space:]]*$/ { reason = 0; next }
         !reason { print "an override without a reason: " $0; bad = 1 }
         { reason = 0 }
         END { exit bad }' "$work/overrides" || fail "lintian overrides need a comment saying why"
fi
lintian --display-info --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"

echo "== files"
dpkg-deb --contents "$deb" | awk '{ print $6 }' | tee "$work/files.txt"
for path in ./usr/bin/tolva \
            ./usr/bin/vesk-tolva-bank-maker \
            ./usr/share/applications/vesk-tolva-bank-maker.desktop \
            ./usr/share/icons/hicolor/scalable/apps/vesk-tolva-bank-maker.svg \
            ./usr/share/mime/packages/vesk-tolva-bank-maker.xml \
            ./usr/share/man/man1/tolva.1.gz \
            ./usr/share/man/man1/vesk-tolva-bank-maker.1.gz \
            ./usr/share/doc/vesk-tolva-bank-maker/copyright \
            ./usr/share/doc/vesk-tolva-bank-maker/changelog.gz; do
    grep -qxF "$path" "$work/files.txt" || fail "the package lacks $path"
done

echo "== dependencies"
depends=$(dpkg-deb --field "$deb" Depends)
echo "$depends"
# versioned_dependency PACKAGE: the package's entry in Depends, e.g. "libc6 (>= 2.35)"
versioned_dependency() { tr ',' '\n' <<<"$depends" | sed 's/^ *//' | awk -v p="$1" '$1 == p'; }
for library in libc6 libstdc++6 libsndfile1 libasound2 libfreetype6 libx11-6 libxext6; do
    [[ -n "$(versioned_dependency "$library")" ]] || fail "Depends lacks $library"
done
# Versions on the libraries the programs link are dpkg-shlibdeps' work.
[[ "$(versioned_dependency libsndfile1)" == "libsndfile1 (>= "* ]] || fail "Depends was not worked out by dpkg-shlibdeps"
! grep -Eq "libasan|libubsan" <<<"$depends" || fail "the package was built with sanitizers"
[[ "$(dpkg-deb --field "$deb" Package)" == vesk-tolva-bank-maker ]] || fail "wrong package name"

dpkg-deb --extract "$deb" "$work/root"

echo "== desktop entry"
desktop=$work/root/usr/share/applications/vesk-tolva-bank-maker.desktop
desktop-file-validate "$desktop"
grep -qxF "Categories=AudioVideo;Audio;" "$desktop" || fail "the desktop entry is not in AudioVideo;Audio;"
grep -qxF "Exec=vesk-tolva-bank-maker %F" "$desktop" || fail "the desktop entry starts something else, or passes no files"
# Every type the entry opens is one that shared-mime-info knows, under its own
# name, with the package's session type added to its database.
mime=$work/mime
mkdir -p "$mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$work/root/usr/share/mime/packages/vesk-tolva-bank-maker.xml" "$mime/packages/"
update-mime-database "$mime" >"$work/mime.log" 2>&1 \
    || fail "shared-mime-info refuses the package's MIME type: $(cat "$work/mime.log")"
# Not a pipe: grep -q stops at the first match, and under pipefail the
# SIGPIPE that cut then gets would fail the check now and then.
grep -qxF "application/x-vesk-tolva-session:*.tolva" <(cut -d: -f2- "$mime/globs2") \
    || fail "session files (*.tolva) are not application/x-vesk-tolva-session"
mime_types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d')
for type in audio/x-wav application/x-vesk-tolva-session; do
    grep -qxF "$type" <<<"$mime_types" || fail "the desktop entry does not open $type"
done
for type in $mime_types; do
    grep -qxF "$type" "$mime/types" || fail "the desktop entry opens $type, a type shared-mime-info does not know"
done

echo "== man pages"
for page in tolva vesk-tolva-bank-maker; do
    source=$(zcat "$work/root/usr/share/man/man1/$page.1.gz")
    warnings=$(groff -man -Tutf8 -ww -z 2>&1 <<<"$source")
    [[ -z "$warnings" ]] || fail "the man page of $page formats with warnings: $warnings"
    [[ "$source" != *@PROJECT_VERSION@* ]] || fail "the man page of $page has no version"
done

echo "== changelog"
zcat "$work/root/usr/share/doc/vesk-tolva-bank-maker/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog --file "$work/changelog" --show-field Version)
[[ "$changelog_version" == "$(dpkg-deb --field "$deb" Version)" ]] || fail "the changelog's latest version is $changelog_version"

echo "== tolva"
tolva=$work/root/usr/bin/tolva
version=$("$tolva" --version | head -n 1)
echo "$version"
[[ "$version" == "tolva (Vesk Tolva Bank Maker) $(dpkg-deb --field "$deb" Version)" ]] || fail "tolva --version: $version"
needed=$(readelf --dynamic "$tolva" | awk '/NEEDED/ { print $5 }')
! grep -Eq "libasound|libfreetype|libX|libGL|libpng|libjpeg|libfontconfig" <<<"$needed" \
    || fail "tolva links a window or sound library: $needed"

echo "package check passed: $(basename "$deb")"
