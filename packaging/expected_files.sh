# shellcheck shell=bash
# Sourced by the install checks: expected_files GUI prints, one a line and
# relative to the prefix, the files an install must hold; GUI is 1 when the
# window programs are built.
expected_files() {
    local gui=$1 program id size
    for program in zumbrel-cli kestrow-cli; do
        echo "bin/$program"
        echo "share/man/man1/$program.1.gz"
    done
    echo share/doc/zumbrel-kestrow/copyright
    echo share/doc/zumbrel-kestrow/changelog.gz
    if [ "$gui" = 1 ]; then
        for program in zumbrel kestrow; do
            echo "bin/$program"
            echo "share/man/man1/$program.1.gz"
        done
        for id in io.github.zumbrel.Zumbrel io.github.zumbrel.Kestrow; do
            echo "share/applications/$id.desktop"
            echo "share/metainfo/$id.metainfo.xml"
            for size in 32 48 64 128; do
                echo "share/icons/hicolor/${size}x$size/apps/$id.png"
            done
        done
    fi
}
