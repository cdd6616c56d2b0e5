#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "BillDetailRow.h"
#include "CppSQLite3DB.h"

// What the generated book holds. The defaults are ten years of a busy small shop.
struct BookPlan {
    std::uint32_t seed = 20240611;
    QDate firstDay{2015, 1, 1};
    int years = 10;
    int entries = 200000;      // incomes and expenses together
    int productRows = 600000;  // product rows over all entries, about
    int products = 20000;
    int customers = 3000;

    // The same shop, its entries, rows and lists times scale (1 or less than 0: unchanged).
    BookPlan Scaled(double scale, int fewestCustomers = 50) const {
        BookPlan plan = *this;
        if (scale <= 0 || scale == 1.0) return plan;
        plan.entries = int(entries * scale);
        plan.productRows = int(productRows * scale);
        plan.products = std::max(50, int(products * scale));
        plan.customers = std::max(fewestCustomers, int(customers * scale));
        return plan;
    }
};

// What the generator wrote.
struct BookCounts {
    int incomes = 0;
    int payouts = 0;
    int productRows = 0;
    int productsUsed = 0;
    int customersUsed = 0;
    QDate lastDay;
};

// Builds a realistic shop book, the same for the same seed, through the library's own entry
// methods: every entry goes through CSaleBill::addIncome or addPayout, one transaction per
// day as the entry page commits, so products, units, customers, projects, detail rows and
// stock movements are exactly what the program itself writes.
class CBookGenerator {
public:
    explicit CBookGenerator(const BookPlan& plan);

    // Writes the book into an open database that has the program's schema. Reports the
    // share done (0..1) now and then. Throws CppSQLite3Exception when an entry fails.
    BookCounts Build(CppSQLite3DB& db, const std::function<void(double)>& progress = {});

    // A product of the catalogue, as the entry page would type it.
    struct Product {
        QString name;
        QString code;
        QString unit;
        double inPrice = 0;
        double outPrice = 0;
    };
    const std::vector<Product>& Catalogue() const { return m_products; }
    const QStringList& Customers() const { return m_customers; }

private:
    void makeCatalogue();
    void makeCustomers();
    std::vector<int> entriesPerDay();
    const Product& pickForSale();
    const Product& pickForPurchase();
    std::vector<BillDetailRow> saleRows(int count);
    std::vector<BillDetailRow> purchaseRows(int count);
    double uniform(double low, double high);
    int between(int low, int high);

    BookPlan m_plan;
    std::mt19937 m_rng;
    std::vector<Product> m_products;
    QStringList m_customers;
    QStringList m_suppliers;
    int m_introduced = 0;  // products on the shelf so far, in catalogue order
};
