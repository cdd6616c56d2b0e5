#!/bin/sh
# Makes the import templates under data/template/ from their header rows. Run by hand when a
# header changes; the outputs are committed. Needs Debian's libreoffice-calc-nogui (headless).
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../data/template}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' '品名及规格(必填),商品条码,单位,库存数量,最近进货价,销售价' > "$work/商品资料导入模板.csv"
printf '%s\n' '客户名称(必填),联系人,固定电话,手机号码,备注' > "$work/客户资料导入模板.csv"
for f in "$work"/*.csv; do
    soffice -env:UserInstallation=file://$work/profile --headless \
        --infilter=CSV:44,34,76 --convert-to 'xlsx:Calc MS Excel 2007 XML' --outdir "$out" "$f" >/dev/null
done
ls -l "$out"
