/*
 * Builds a repeatable, invented shop book. The constructor draws a product catalogue and a
 * customer list from fixed word tables using the seeded Mersenne twister. Build then spreads the
 * planned number of entries over the days and writes each entry through CSaleBill as a sale, a
 * purchase, another income or another expense, with one transaction per day. Every random draw
 * goes through uniform and between on the single m_rng, so the order of calls fixes the result,
 * and a change to any draw shifts everything after it. m_introduced is the shared shelf: purchases
 * put products on it in catalogue order, and sales pick only from products already on it.
 */
#include "CBookGenerator.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "CSaleBill.h"
#include "CppSQLite3Transaction.h"

namespace {

// One kind of goods. It holds its name, the unit it is counted in, and a base price that a size
// factor and a random factor scale into each product's purchase price.
struct Category {
    const char* name;
    const char* unit;
    double price;  // a typical purchase price
};

// Units beyond the eleven the schema seeds (桶, 支, 节, 块, 提, 根, 斤, 卷, 双, 杯) are added
// by the entry methods the first time a row names them.
const Category kCategories[] = {
    {"矿泉水", "瓶", 1.2}, {"方便面", "袋", 2.8}, {"饼干", "包", 4.5},   {"牛奶", "盒", 3.2},
    {"酱油", "瓶", 6.5},   {"食用油", "桶", 48},  {"大米", "袋", 38},    {"洗衣粉", "袋", 11},
    {"牙膏", "支", 8.5},   {"毛巾", "条", 9.8},   {"电池", "节", 1.6},   {"笔记本", "本", 3.2},
    {"圆珠笔", "支", 1.1}, {"香皂", "块", 3.9},   {"洗发水", "瓶", 22},  {"卫生纸", "提", 18},
    {"啤酒", "瓶", 3.1},   {"白酒", "瓶", 58},    {"香烟", "条", 120},   {"糖果", "包", 5.5},
    {"瓜子", "袋", 7.2},   {"火腿肠", "根", 1.3}, {"鸡蛋", "斤", 4.6},   {"挂面", "把", 5.8},
    {"醋", "瓶", 4.8},     {"味精", "袋", 3.5},   {"食盐", "袋", 1.9},   {"饮料", "瓶", 2.6},
    {"果汁", "盒", 4.2},   {"咖啡", "盒", 26},    {"茶叶", "盒", 68},    {"蜂蜜", "瓶", 36},
    {"拖把", "把", 17},    {"垃圾袋", "卷", 4.1}, {"保鲜膜", "卷", 7.5}, {"打火机", "个", 0.9},
    {"雨伞", "把", 21},    {"拖鞋", "双", 9.5},   {"袜子", "双", 4.8},   {"手套", "双", 6.2},
    {"灯泡", "个", 8.4},   {"插座", "个", 24},    {"胶带", "卷", 2.7},   {"剪刀", "把", 6.9},
    {"杯子", "个", 8.8},   {"碗", "个", 5.6},     {"筷子", "套", 7.1},   {"炒锅", "个", 59},
    {"菜刀", "把", 29},    {"洗洁精", "瓶", 7.3}, {"消毒液", "瓶", 13},  {"蚊香", "盒", 5.9},
    {"面包", "个", 3.4},   {"蛋糕", "盒", 22},    {"酸奶", "杯", 2.9},   {"冰淇淋", "支", 3.3},
    {"巧克力", "盒", 18},  {"口香糖", "盒", 4.3}, {"牙刷", "支", 5.2},   {"梳子", "把", 4.4},
};

// Brand prefixes; each product name is brand + category + size, so the three tables together bound
// how many distinct products can exist.
const char* const kBrands[] = {"金牛", "红星", "蓝天", "长城", "华丰", "东方", "永和", "康乐",
                               "福星", "大地", "青山", "绿源", "金穗", "银河", "天成", "佳美",
                               "鑫源", "瑞丰", "兴隆", "恒通", "宏达", "海纳", "春晖", "家和",
                               "百顺", "万家", "新华", "和美", "鸿运", "吉祥"};

// A size label and the factor it applies to the category price; for example, "1kg" makes a product
// cost 1.8 times the category price before the random factor.
struct SizeVariant {
    const char* text;
    double factor;
};
const SizeVariant kSizes[] = {{"100g", 0.5},   {"250g", 0.8},  {"500g", 1.0}, {"1kg", 1.8},
                       {"330ml", 0.7},  {"550ml", 1.0}, {"1.5L", 1.6}, {"6支装", 2.5},
                       {"12支装", 4.6}, {"大号", 1.4},  {"中号", 1.0}, {"小号", 0.7}};

// Pieces for customer names: surnames and given-name characters for people; surname, shop type and
// place for shop names; place, brand and trade for company names.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗",
                                 "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹",
                                 "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋", "蔡"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                              "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平",
                              "刚", "桂", "英", "华", "建", "国", "文", "辉", "玲", "斌"};
const char* const kShops[] = {"便利店", "超市",   "小卖部", "饭店", "商行",   "批发部",
                              "五金店", "烟酒店", "食堂",   "茶馆", "早餐店", "水果店"};
const char* const kPlaces[] = {"东城", "西湖", "南山", "北塘", "城关", "江北", "河西", "新区",
                               "高新", "滨江", "龙华", "花园", "金桥", "石桥", "白沙", "平安"};
const char* const kTrades[] = {"商贸", "食品", "日化", "百货", "粮油", "酒业", "饮料", "五金"};

// Projects for entries without product rows; one is drawn uniformly for each such income or
// expense.
const char* const kIncomeProjects[] = {"其他收入", "分红", "奖金", "工资", "维修收入", "废品回收"};
const char* const kPayoutProjects[] = {"税费", "水电煤气支出", "其他支出",
                                       "房租", "运费",         "员工工资"};

QString utf8(const char* text) { return QString::fromUtf8(text); }

// Money as text with two decimals, the form the entry methods and detail rows receive.
QString money2(double value) { return QString::asprintf("%.2f", value); }

}  // namespace

// m_plan is declared before m_rng, so the seed is in place before makeCatalogue draws. The
// catalogue is drawn before the customers, so the customer names also depend on the catalogue's
// draws.
CBookGenerator::CBookGenerator(const BookPlan& plan) : m_plan(plan), m_rng(plan.seed) {
    makeCatalogue();
    makeCustomers();
}

// Draws from the half-open range [low, high).
double CBookGenerator::uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(m_rng);
}

// Draws from the closed range [low, high], both ends included.
int CBookGenerator::between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(m_rng);
}

// Numbers every category × brand × size combination, shuffles them, and keeps the first
// m_plan.products, so no product name repeats. The tables give 60 × 30 × 12 = 21600 combinations,
// which is why a larger plan is cut down by the min below.
void CBookGenerator::makeCatalogue() {
    const int nCat = int(std::size(kCategories));
    const int nBrand = int(std::size(kBrands));
    const int nSpec = int(std::size(kSizes));
    std::vector<int> combos(size_t(nCat) * nBrand * nSpec);
    for (size_t i = 0; i < combos.size(); ++i) combos[i] = int(i);
    std::shuffle(combos.begin(), combos.end(), m_rng);
    const int count = std::min<int>(m_plan.products, int(combos.size()));
    m_products.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Splits a combination number into its three table indexes. For example, 1865 gives
        // category 1865 % 60 = 5 (食用油), brand 31 % 30 = 1 (红星) and size 31 / 30 = 1 (250g).
        const int c = combos[size_t(i)] % nCat;
        const int b = combos[size_t(i)] / nCat % nBrand;
        const int s = combos[size_t(i)] / nCat / nBrand;
        Product p;
        p.name = utf8(kBrands[b]) + utf8(kCategories[c].name) + u' ' + utf8(kSizes[s].text);
        // Distinct 13-digit barcodes: a multiplier that is prime to 10^11 never repeats.
        p.code = QString::asprintf("69%011lld", (qint64(i) * 104729 + 3571) % 100000000000LL);
        p.unit = utf8(kCategories[c].unit);
        // Category price × size factor × 0.8–1.3, rounded to cents. For example, 48 × 0.8 × 1.0
        // gives 38.40.
        p.inPrice =
            std::round(kCategories[c].price * kSizes[s].factor * uniform(0.8, 1.3) * 100) / 100;
        p.inPrice = std::max(p.inPrice, 0.1);
        // A markup of 15–60% rounded to a tenth; 38.40 × 1.25 gives 48.0.
        p.outPrice = std::round(p.inPrice * uniform(1.15, 1.6) * 10) / 10;
        m_products.push_back(p);
    }
}

// Draws names until m_plan.customers distinct ones exist. Kind 0–3 (40%) is a shop name, kind 4–5
// (20%) is a company, and kind 6–9 (40%) is a person.
void CBookGenerator::makeCustomers() {
    QSet<QString> seen;
    while (m_customers.size() < m_plan.customers) {
        QString name;
        const int kind = between(0, 9);
        if (kind < 4) {
            name = utf8(kSurnames[between(0, int(std::size(kSurnames)) - 1)]) +
                   QStringLiteral("记") + utf8(kShops[between(0, int(std::size(kShops)) - 1)]);
            // A shop name already taken gets a place in front for a second chance; if it still
            // repeats, the check below discards it.
            if (seen.contains(name))
                name = utf8(kPlaces[between(0, int(std::size(kPlaces)) - 1)]) + name;
        } else if (kind < 6) {
            name = utf8(kPlaces[between(0, int(std::size(kPlaces)) - 1)]) +
                   utf8(kBrands[between(0, int(std::size(kBrands)) - 1)]) +
                   utf8(kTrades[between(0, int(std::size(kTrades)) - 1)]) +
                   QStringLiteral("有限公司");
        } else {
            name = utf8(kSurnames[between(0, int(std::size(kSurnames)) - 1)]) +
                   utf8(kGiven[between(0, int(std::size(kGiven)) - 1)]);
            // Two of the three outcomes of between(0, 2) add a second given character, so about
            // two thirds of person names have three characters.
            if (between(0, 2) > 0) name += utf8(kGiven[between(0, int(std::size(kGiven)) - 1)]);
        }
        if (seen.contains(name)) continue;
        seen.insert(name);
        m_customers.append(name);
        // Only company names become suppliers, so purchases and other expenses draw their
        // counterparties from this list alone.
        if (name.endsWith(QStringLiteral("有限公司"))) m_suppliers.append(name);
    }
}

// Gives each day a weight, then turns the shares of m_plan.entries into whole counts. With the
// defaults the period runs from 2015-01-01 to 2024-12-31, which is 3653 days.
std::vector<int> CBookGenerator::entriesPerDay() {
    const QDate last = m_plan.firstDay.addYears(m_plan.years).addDays(-1);
    const int days = int(m_plan.firstDay.daysTo(last)) + 1;
    std::vector<double> weight(static_cast<size_t>(days));
    double sum = 0;
    for (int d = 0; d < days; ++d) {
        const QDate day = m_plan.firstDay.addDays(d);
        // The shop grows, is busier at the weekend, before the spring festival and in December.
        double w = 0.7 + 0.6 * double(d) / days;
        if (day.dayOfWeek() >= 6) w *= 1.3;
        if (day.month() <= 2) w *= 1.25;
        if (day.month() == 12) w *= 1.15;
        if (day.month() == 7 || day.month() == 8) w *= 0.9;
        w *= uniform(0.75, 1.25);
        weight[size_t(d)] = w;
        sum += w;
    }
    std::vector<int> counts(static_cast<size_t>(days));
    double carry = 0;
    // The fractions carry forward instead of being dropped. For example, shares of 2.6 and 2.6
    // give 2 (carry 0.6) and then 3 (carry 0.2), so the counts add up to the planned total.
    for (int d = 0; d < days; ++d) {
        carry += weight[size_t(d)] / sum * m_plan.entries;
        counts[size_t(d)] = int(carry);
        carry -= counts[size_t(d)];
    }
    // The fraction left after the last day, including floating-point drift, is rounded onto the
    // final day.
    counts.back() += int(std::lround(carry));
    return counts;
}

const CBookGenerator::Product& CBookGenerator::pickForSale() {
    // With an empty shelf, a sale first puts a product on it through the purchase path.
    if (m_introduced == 0) return pickForPurchase();
    // The earliest products on the shelf sell best; most sales come from a few of them.
    const double u = uniform(0.0, 1.0);
    // Cubing the draw crowds the picks towards the front of the shelf. With 800 products and u =
    // 0.5, the index is 100. The min keeps u close to 1 inside the shelf.
    const int i = std::min(m_introduced - 1, int(m_introduced * std::pow(u, 3.0)));
    return m_products[size_t(i)];
}

const CBookGenerator::Product& CBookGenerator::pickForPurchase() {
    const int total = int(m_products.size());
    // The first purchase always introduces product 0. After that, 35% of purchases bring in the
    // next catalogue product until the whole catalogue is on the shelf.
    if (m_introduced < total && (m_introduced == 0 || uniform(0.0, 1.0) < 0.35))
        return m_products[size_t(m_introduced++)];
    const double u = uniform(0.0, 1.0);
    // Otherwise it restocks a shelf product, skewed towards the front by squaring the draw, which
    // is milder than the cube used for sales.
    return m_products[size_t(std::min(m_introduced - 1, int(m_introduced * std::pow(u, 2.0))))];
}

std::vector<BillDetailRow> CBookGenerator::saleRows(int count) {
    std::vector<BillDetailRow> rows;
    QSet<QString> used;
    // Collects up to count distinct products and gives up after 4 × count draws, so a small shelf
    // can return fewer rows rather than loop.
    for (int tries = 0; int(rows.size()) < count && tries < count * 4; ++tries) {
        const Product& p = pickForSale();
        if (used.contains(p.name)) continue;
        used.insert(p.name);
        int quantity = 1;
        while (quantity < 12 && uniform(0.0, 1.0) < 0.45) ++quantity;
        const double price =
            uniform(0.0, 1.0) < 0.1 ? std::round(p.outPrice * 0.9 * 10) / 10 : p.outPrice;
        rows.push_back({p.code, p.name, p.unit, QString::number(quantity), money2(price),
                        money2(quantity * price), QString()});
    }
    return rows;
}

std::vector<BillDetailRow> CBookGenerator::purchaseRows(int count) {
    std::vector<BillDetailRow> rows;
    QSet<QString> used;
    for (int tries = 0; int(rows.size()) < count && tries < count * 4; ++tries) {
        const Product& p = pickForPurchase();
        if (used.contains(p.name)) continue;
        used.insert(p.name);
        // Goods costing over 40 are bought singly (1–10); cheaper goods are bought in sixes
        // (6–60).
        const int quantity = between(1, 10) * (p.inPrice > 40 ? 1 : 6);
        rows.push_back({p.code, p.name, p.unit, QString::number(quantity), money2(p.inPrice),
                        money2(quantity * p.inPrice),
                        uniform(0.0, 1.0) < 0.05 ? QStringLiteral("月底结账") : QString()});
    }
    return rows;
}

// Each day's entries run inside one transaction committed at the end of the day. Of the entries,
// 70% are sales, 12% are purchases, 4% are other incomes and 14% are other expenses.
BookCounts CBookGenerator::Build(CppSQLite3DB& db, const std::function<void(double)>& progress) {
    const std::vector<int> perDay = entriesPerDay();
    const QString retail = QStringLiteral("零售客户");
    const QString looseSupplier = QStringLiteral("零散供应商");
    CSaleBill bill;
    BookCounts counts;
    QSet<QString> customersUsed;
    for (size_t d = 0; d < perDay.size(); ++d) {
        const QDate day = m_plan.firstDay.addDays(qint64(d));
        const QString date = QString::asprintf("%d-%02d-%02d", day.year(), day.month(), day.day());
        const qint64 opening = QDateTime(day, QTime(8, 0)).toSecsSinceEpoch();
        CppSQLite3Transaction tx(db);
        for (int e = 0; e < perDay[d]; ++e) {
            // Entries of the day are spread over the opening hours; the bill number carries
            // the moment as the entry page makes it.
            const qint64 moment = opening + qint64(e) * 43200 / std::max(1, perDay[d]);
            const double kind = uniform(0.0, 1.0);
            // These are out-parameters of the entry methods, reset for every entry; Build does not
            // read what they return.
            int productFlag = -1, projectResult = -1, customerResult = -1;
            if (kind < 0.70) {
                const std::vector<BillDetailRow> rows = saleRows(between(1, 6));
                double amount = 0;
                // The total is summed from the rows' money text, so the entry amount agrees with
                // its rows to the cent.
                for (const BillDetailRow& r : rows) amount += r.money.toDouble();
                // 65% of sales go to the walk-in retail customer, and the rest go to a named
                // customer.
                const QString customer = uniform(0.0, 1.0) < 0.65
                                             ? retail
                                             : m_customers[between(0, int(m_customers.size()) - 1)];
                bill.addIncome(db, QStringLiteral("卖货收款"), money2(amount), date, productFlag,
                               projectResult, customerResult, customer, rows,
                               QStringLiteral("SRD_%1").arg(moment));
                // Every counterparty written is counted once in customersUsed, including the
                // retail and loose-supplier names.
                customersUsed.insert(customer);
                counts.productRows += int(rows.size());
                ++counts.incomes;
            } else if (kind < 0.82) {
                const std::vector<BillDetailRow> rows = purchaseRows(between(2, 8));
                double amount = 0;
                for (const BillDetailRow& r : rows) amount += r.money.toDouble();
                const QString supplier = uniform(0.0, 1.0) < 0.8
                                             ? m_suppliers[between(0, int(m_suppliers.size()) - 1)]
                                             : looseSupplier;
                bill.addPayout(db, QStringLiteral("进货付款"), money2(amount), date, productFlag,
                               projectResult, customerResult, supplier, rows,
                               QStringLiteral("ZCD_%1").arg(moment));
                customersUsed.insert(supplier);
                counts.productRows += int(rows.size());
                ++counts.payouts;
            } else if (kind < 0.86) {
                const QString project =
                    utf8(kIncomeProjects[between(0, int(std::size(kIncomeProjects)) - 1)]);
                const QString customer = uniform(0.0, 1.0) < 0.5
                                             ? QString()
                                             : m_customers[between(0, int(m_customers.size()) - 1)];
                // Other incomes are whole amounts from 20 to 3000; half of them name no customer
                // and are not counted in customersUsed.
                bill.addIncome(db, project, money2(std::round(uniform(20, 3000))), date,
                               productFlag, projectResult, customerResult, customer, {},
                               QStringLiteral("SRD_%1").arg(moment));
                if (!customer.isEmpty()) customersUsed.insert(customer);
                ++counts.incomes;
            } else {
                const QString project =
                    utf8(kPayoutProjects[between(0, int(std::size(kPayoutProjects)) - 1)]);
                const QString customer = uniform(0.0, 1.0) < 0.6
                                             ? QString()
                                             : m_suppliers[between(0, int(m_suppliers.size()) - 1)];
                // Other expenses are whole amounts from 50 to 8000; 40% of them name a supplier.
                bill.addPayout(db, project, money2(std::round(uniform(50, 8000))), date,
                               productFlag, projectResult, customerResult, customer, {},
                               QStringLiteral("ZCD_%1").arg(moment));
                if (!customer.isEmpty()) customersUsed.insert(customer);
                ++counts.payouts;
            }
        }
        tx.commit();
        // Progress is reported every thirty days, and 1.0 is reported once after the last day.
        if (progress && d % 30 == 0) progress(double(d) / double(perDay.size()));
    }
    // Counts every product put on the shelf, whether it was only bought or also sold.
    counts.productsUsed = m_introduced;
    counts.customersUsed = int(customersUsed.size());
    counts.lastDay = m_plan.firstDay.addDays(qint64(perDay.size()) - 1);
    if (progress) progress(1.0);
    return counts;
}
