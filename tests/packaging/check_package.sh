#!/usr/bin/env bash
# Builds the Debian package from the build tree into a temporary directory
# and checks what a station installs with `apt install ./tarvola_*.deb`.
# Usage: check_package.sh <build dir> <version>
set -euo pipefail
build=$1
version=$2
app_id=org.tarvola.Tarvola
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "ÉCHEC: $*"; failures=$((failures + 1)); }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "ÉCHEC: cpack"
    exit 1
fi
deb="$work/out/tarvola_${version}_amd64.deb"
if [ ! -f "$deb" ]; then
    ls -l "$work/out"
    echo "ÉCHEC: $deb absent"
    exit 1
fi

# Exactly these files, nothing from the tests, the benchmarks or the headers.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/files"
cat >"$work/expected" <<LIST
./usr/bin/tarvola
./usr/bin/tarvola-central
./usr/bin/tarvola-scale-sim
./usr/share/applications/$app_id.desktop
./usr/share/icons/hicolor/scalable/apps/$app_id.svg
./usr/share/metainfo/$app_id.metainfo.xml
LIST
sort -o "$work/expected" "$work/expected"
diff -u "$work/expected" "$work/files" || fail "contenu du paquet"

[ "$(dpkg-deb -f "$deb" Package)" = tarvola ] || fail "nom du paquet"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version) au lieu de $version"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
description=$(dpkg-deb -f "$deb" Description)
[[ "$description" == "pesée des livraisons des producteurs sur pont-bascule"* ]] || fail "description: $description"
[[ "$description" != *";"* ]] || fail "description mal découpée: $description"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6printsupport6 libqt6network6 libsqlite3-0 libserialport0 libpq5 \
    qt6-qpa-plugins; do
    [[ "$depends" == *"$library"* ]] || fail "dépendance $library absente de: $depends"
done

dpkg-deb -x "$deb" "$work/root"
for program in tarvola tarvola-central tarvola-scale-sim; do
    [ -x "$work/root/usr/bin/$program" ] || fail "$program n'est pas exécutable"
    if ldd "$work/root/usr/bin/$program" | grep -q "not found"; then
        fail "$program: bibliothèque introuvable"
    fi
done
"$work/root/usr/bin/tarvola-scale-sim" --help >/dev/null || fail "tarvola-scale-sim --help"
"$work/root/usr/bin/tarvola-central" --help >/dev/null || fail "tarvola-central --help"

desktop="$work/root/usr/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Name=Tarvola' "$desktop" || fail "Name"
grep -qx 'Exec=tarvola' "$desktop" || fail "Exec"
grep -qx "Icon=$app_id" "$desktop" || fail "Icon"
grep -qx 'Categories=Office;' "$desktop" || fail "Categories"
grep -q '^Comment=Pesée des livraisons' "$desktop" || fail "Comment en français"

grep -q '<svg' "$work/root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" || fail "icône SVG"

metainfo="$work/root/usr/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "version dans les métadonnées"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "launchable"

if [ "$failures" -ne 0 ]; then
    echo "$failures vérification(s) en échec"
    exit 1
fi
echo "Paquet $(basename "$deb") conforme"
