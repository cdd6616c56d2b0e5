#!/usr/bin/python3
"""Makes the .xls import fixtures (needs python3-xlwt); the outputs are committed here.

    /usr/bin/python3 tests/settings/data/make_import_fixtures.py

products.xls   header on row 2 starting in column B (the used range does not begin at A1),
               a good row, a row of a product the test adds first (an update), an empty name,
               a figure that is no number, a name longer than 50 characters, a figure with a
               thousands separator
customers.xls  header at A1, a new customer, an existing one, an empty name, a mobile number
               with a leading zero kept as text
"""
import os
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, rows, top=0, left=0):
    book = xlwt.Workbook(encoding='utf-8')
    sheet = book.add_sheet('Sheet1')
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                sheet.write(top + r, left + c, value)
    book.save(os.path.join(HERE, name))


write('products.xls', [
    ['品名及规格(必填)', '商品条码', '单位', '库存数量', '最近进货价', '销售价'],
    ['矿泉水', '0690001', '瓶', 24, 1.2, 2],
    ['牛奶', '0690002', '盒', 10, 3, 4.5],
    [None, '0690003', '个', 1, 1, 1],
    ['面包', '0690004', '个', 'abc', 1, 1],
    ['长' * 60, '', '', '', '', ''],
    ['饼干', '', '包', '1,234.5', '2', '3'],
], top=1, left=1)

write('customers.xls', [
    ['客户名称(必填)', '联系人', '固定电话', '手机号码', '备注'],
    ['张三商店', '张三', '010-1234567', '+86 0138-0000-1111', '老客户'],
    ['李四超市', '李四', '', '13900000000', ''],
    [None, '王五', '', '', ''],
])
