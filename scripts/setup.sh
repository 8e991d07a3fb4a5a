#!/usr/bin/env bash
# Installs the missing packages of packages.txt and unpacks the two libraries into a folder.
# Once both are done it is silent and touches no network.
#
# usage: setup.sh LIBRARY_DIR
#
# The libraries come from the Debian mirror that apt is set up with. MIRROR names another one:
# its URL, or a local folder that holds the two archives.
set -euo pipefail

library_dir=$1
package_list=$(dirname "$0")/../packages.txt

apt_get() {
    local sudo=()
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq "$@"
}

install_missing_packages() {
    local package missing=()
    while read -r package; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] ||
            missing+=("$package")
    done < <(grep -v -e '^#' -e '^$' "$package_list")
    ((${#missing[@]} > 0)) || return 0

    echo "Installing ${missing[*]}"
    apt_get update
    apt_get install -y --no-install-recommends "${missing[@]}" >/dev/null
}

mirror_of_apt() {
    apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 'Label: Debian' | sed -n 1p
}

# download POOL_PATH FILE
download() {
    local mirror=${MIRROR:-$(mirror_of_apt)}
    if [[ -z $mirror ]]; then
        apt_get update
        mirror=$(mirror_of_apt)
    fi

    if [[ -d $mirror ]]; then
        cp "$mirror/${1##*/}" "$2"
    elif [[ -n $mirror ]]; then
        # apt's own downloader knows this machine's proxy and every kind of mirror address.
        /usr/lib/apt/apt-helper -qq -o APT::Sandbox::User="$(id -un)" \
            download-file "${mirror%/}/$1" "$2"
    else
        echo "apt knows no Debian mirror; name one with MIRROR=" >&2
        return 1
    fi
}

# fetch_library NAME POOL_PATH SHA256 FOLDER_IN_ARCHIVE
# Unpacks the C sources of that one folder, and nothing else, into LIBRARY_DIR/NAME.
fetch_library() {
    local folder=$library_dir/$1 pool_path=$2 sha256=$3 members=$4
    local archive=$folder/${pool_path##*/} stamp=$folder/.$sha256
    [[ ! -e $stamp ]] || return 0

    echo "Fetching $1"
    rm -rf "$folder"
    mkdir -p "$folder"
    download "$pool_path" "$archive"
    sha256sum --check --quiet <<<"$sha256  $archive"
    tar -xf "$archive" -C "$folder" --touch --no-same-owner --transform 's|.*/||' \
        --wildcards "*/$members/*.[ch]"
    rm "$archive"
    touch "$stamp"
}

install_missing_packages
fetch_library libfdt pool/main/d/device-tree-compiler/device-tree-compiler_1.7.2.orig.tar.xz \
    92d8ca769805ae1f176204230438fe52808f4e1c7944053c9eec0e649b237539 libfdt
fetch_library xz-embedded pool/main/b/busybox/busybox_1.37.0.orig.tar.bz2 \
    3311dff32e746499f4df0d5df04d7eb396382d7e108bb9250e7b519b837043a4 archival/libarchive/unxz
