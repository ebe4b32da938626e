#!/bin/sh
# Each layer includes only itself and the layers below it:
# sql <- log <- db <- run <- forms <- app.
src=$1
status=0
check() { # folder, then the folders it may include from
    folder=$1
    shift
    allowed=$(printf '%s/|' "$@")
    bad=$(grep -rnE '#include "[a-z]+/' "$src/$folder" | grep -vE "#include \"(${allowed%|})") || true
    if [ -n "$bad" ]; then
        echo "$folder includes from a layer above it:"
        echo "$bad"
        status=1
    fi
}
check sql sql
check log log
check db db sql log
check run run db sql log
exit $status
