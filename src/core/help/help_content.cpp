/*
 * Supplies the help questions and answers and decides which of them a search text finds. The list
 * is written out once as literals, on the first request, and every caller then reads the same
 * constant copy. A caller can ask each topic in turn whether it matches the typed query; that test
 * looks only at the topic's own question, answer and keywords. The texts are plain data: the
 * steps, rates, limits and screen names they quote are not read from the program, so a change to a
 * described feature needs a matching edit here.
 */
#include "core/help/help_content.h"

// A topic matches as soon as one test succeeds: an empty query, the query inside the question or
// the answer, or a keyword and the query containing one another. The result is a plain yes or no,
// so a hit in the question ranks no higher than one in a keyword. Nothing is kept between calls,
// so it can be asked again after each change of the query. The query is compared as one piece of
// text and is not split into words, so two words that stand apart in an answer are not found there
// together.
bool HelpTopic::matches(const QString &query) const
{
    // Trimming keeps a space typed at the end from spoiling the search: "gst " becomes "gst". Only
    // the ends are trimmed; a double space inside the query stays and has to be in the text to
    // match. Lower-casing is one half of a comparison that ignores case; the other half is done on
    // the question and answer below.
    const QString q = query.trimmed().toLower();
    // A query of nothing but spaces matches every topic, so clearing the search brings back the
    // full list. Returning here says so outright, although an empty string would also be found in
    // the question by the next test.
    if (q.isEmpty())
        return true;
    // The stored question and answer keep their capitals for display, so lower-cased copies are
    // made for the test: "IGST" typed by the user becomes "igst" and is found in "showing IGST
    // instead". The copy of the answer is made only when the question did not hit, because ||
    // stops at the first success.
    if (question.toLower().contains(q) || answer.toLower().contains(q))
        return true;
    // Keywords bring in words that users type but the visible text does not use: "udhar" is in
    // neither the question nor the answer of the part-payment topic, yet finds it here. They are
    // compared as written, without lower-casing, so each has to be entered in lower case; a
    // keyword "GST" would not meet a query that has become "gst".
    for (const QString &keyword : keywords) {
        // The test runs both ways. A short query finds a longer keyword, as "manu" finds "manual".
        // A long query finds a shorter keyword, so "how to delete a bill" hits on "delete"
        // although no text holds that sentence. The second way lets a short keyword reach far:
        // "scan" is found in "scanner" and "scanning" too. An empty keyword would be contained in
        // every query and make its topic match each time, so a keyword must hold some text.
        if (keyword.contains(q) || q.contains(keyword))
            return true;
    }
    // Reached only by a non-empty query that met neither the texts nor a keyword; a topic without
    // keywords skips the loop and ends here too.
    return false;
}

namespace {

// Assembles the list from literals, one push_back for each section. A section is a title, a short
// lower-case key and its topics; a topic is its question, its answer and its keywords, in that
// order. Question and answer are both strings, so swapping them would still compile and the order
// has to be kept by hand. Neighbouring literals inside one QStringLiteral are joined with nothing
// between them, which is why a wrapped text carries a space before the closing quote.
std::vector<HelpSection> _build()
{
    // Sections stay in the order they are added, as no sorting follows; moving a block below moves
    // its section for every caller.
    std::vector<HelpSection> s;
    // The answer about a second shop sends the reader to "Multi-company & multiple windows" by
    // title. That title is a separate literal further down, so renaming the section means changing
    // both. Paths such as the initial at the top right are words only; nothing ties them to the
    // screen they describe. The long dash in a question is typed as it is, so the source has to be
    // read as UTF-8.
    s.push_back({QStringLiteral("Getting started"), QStringLiteral("rocket"), {
        {QStringLiteral("What should I set up first?"),
         QStringLiteral("Open the business profile (the gear icon) and fill in your business name, GSTIN and state. "
                        "The state decides whether an invoice charges CGST and SGST or IGST. Then add a few items and "
                        "your regular customers."),
         {"setup", "start", "begin", "first time"}},
        {QStringLiteral("Do I need internet?"),
         QStringLiteral("No. Everything works offline and all your data stays on this computer. Internet is needed "
                        "only to send an invoice on WhatsApp."),
         {"offline", "internet", "network", "data"}},
        {QStringLiteral("I run more than one shop, or a shop and a workshop — can one installation handle both?"),
         QStringLiteral("Yes. Create a second company: click your initial at the top right, then Companies. "
                        "Companies share nothing but the installed program. See Multi-company & multiple windows "
                        "below for more."),
         {"multiple shops", "second business", "branch", "companies"}},
        {QStringLiteral("Where does the app actually keep my data?"),
         QStringLiteral("In an ordinary file in your Documents folder, not online and not in the program's folder, "
                        "so uninstalling an old version never removes it."),
         {"data location", "where stored", "documents folder", "file"}},
    }});
    // The design answer lists four layouts and ends with "all four", so adding or dropping one
    // touches both the list and the count. The part-payment answer means that a bill of 1,000 with
    // 600 in the Received box leaves 400 owed. Topics may share a word: "credit" finds the
    // part-payment, payment-mode and returns topics of this section. Keywords also name the
    // trouble and not just the remedy, so "wrong" leads to the answer on deleting an entry.
    s.push_back({QStringLiteral("Billing"), QStringLiteral("receipt"), {
        {QStringLiteral("How do I make a sale invoice?"),
         QStringLiteral("Click New Sale on the home screen. The customer may be left blank for a walk-in cash sale. "
                        "Add items, adjust quantity and price, and save; the PDF can go straight to WhatsApp."),
         {"bill", "invoice", "sale", "sell"}},
        {QStringLiteral("The customer paid only part of the bill"),
         QStringLiteral("Enter what was actually paid in the Received box when saving. The rest is added to what the "
                        "customer owes and shows under To Collect on the home screen."),
         {"partial", "credit", "balance", "udhar", "due"}},
        {QStringLiteral("Can I mark a bill as Cash, Bank, or on Credit?"),
         QStringLiteral("Once a party is picked on a sale or purchase, a Cash / Bank / Credit switch is shown. Credit "
                        "leaves the whole amount on the party; Cash or Bank settles it fully or partly through the "
                        "chosen account. A walk-in sale without a party is always settled at once."),
         {"cash", "bank", "credit", "payment mode", "settle"}},
        {QStringLiteral("How do I record money received later?"),
         QStringLiteral("Use Payment In for money from a customer and Payment Out for money to a supplier. Money not "
                        "against a party, such as capital brought in or drawings, goes against a ledger account "
                        "chosen instead of a party."),
         {"payment", "receipt", "collect", "paid", "capital", "drawing"}},
        {QStringLiteral("I made a mistake on an invoice"),
         QStringLiteral("In the Daybook, open the entry's menu and choose Delete; only the owner can delete. Deleting "
                        "reverses its effect on stock and the party's balance, so make the corrected invoice "
                        "afterwards."),
         {"edit", "delete", "wrong", "mistake", "cancel"}},
        {QStringLiteral("How do I set my own invoice numbers?"),
         QStringLiteral("In the business profile under Invoice numbering set the prefix and the start number. One "
                        "switch lets you type the number on each bill (letters and slashes allowed), another restarts "
                        "at the start number every 1 April. A number once issued is never reused, and changing the "
                        "prefix later does not renumber old bills."),
         {"number", "numbering", "prefix", "series", "start", "manual", "financial year"}},
        {QStringLiteral("I bill two different lines of business — can each have its own invoice numbers?"),
         QStringLiteral("Yes: Numbering Series in the business profile. Add named series (such as Retail and "
                        "Wholesale) for sale, purchase, sales return or purchase return, each with its own prefix and "
                        "counter, and pick one while billing. A type without series keeps its single default prefix "
                        "and counter."),
         {"multiple series", "retail wholesale", "branch numbering"}},
        {QStringLiteral("Can I change how the invoice looks?"),
         QStringLiteral("Yes, under Invoice design in the business profile. Classic is plain and bordered; Modern has "
                        "a colour header and boxed totals and looks best as a PDF; Compact uses smaller type to fit "
                        "more lines per page; Size-wise (Apparel) prints one column per size and turns landscape by "
                        "itself when there are many sizes. Figures and the GST breakdown are the same in all four."),
         {"template", "design", "layout", "look", "format", "print", "size", "landscape"}},
        {QStringLiteral("I returned goods from a sale or to a supplier — how do I record that?"),
         QStringLiteral("Use Sales Return or Purchase Return; Select source invoice starts from a bill's lines, and "
                        "every line stays editable. Several returns may be raised against one bill. Returns have "
                        "their own numbers and reverse stock and the party's balance as the bill moved them."),
         {"return", "sales return", "purchase return", "credit note", "debit note"}},
    }});
    // The first answer follows the split used for tax elsewhere: at 18%, a sale to another state
    // carries 18% IGST and one within the state 9% and 9%, as splitHeaderTax halves a tax amount.
    // A price of 118 that includes 18% works back to 100. The rates 1%, 5% and 6% are those
    // CompositionCategory::defaultRate returns for the three categories named; they are typed
    // again here, so both places have to change together. The fourth category, with its default of
    // 0, is not mentioned.
    s.push_back({QStringLiteral("GST"), QStringLiteral("percent"), {
        {QStringLiteral("Why is my invoice showing IGST instead of CGST and SGST?"),
         QStringLiteral("A customer in another state than your business pays IGST at the full rate; a customer in the "
                        "same state pays CGST and SGST at half the rate each. Check the state on the party and in the "
                        "business profile."),
         {"igst", "cgst", "sgst", "tax", "state"}},
        {QStringLiteral("My prices already include GST"),
         QStringLiteral("Turn on the price-includes-GST switch on the item. The app works back to the pre-tax rate, "
                        "so the customer still sees the round price you quoted."),
         {"inclusive", "including", "mrp"}},
        {QStringLiteral("Where do I get figures for my GST return?"),
         QStringLiteral("Reports, GST sales summary: taxable value and tax by rate for a chosen month, as GSTR-1 asks. "
                        "The Tally tab in Reports serves accountants who use Tally."),
         {"gstr", "return", "filing", "report"}},
        {QStringLiteral("I am registered under the Composition Scheme — does the rate depend on my type of business?"),
         QStringLiteral("Yes. With the registration set to Composition scheme, the business profile offers the "
                        "categories trader or manufacturer, restaurant (not serving alcohol) and service provider, and "
                        "fills in their standard rates of 1%, 5% and 6%. The rate stays editable whatever the "
                        "category."),
         {"composition", "composition scheme", "trader", "restaurant", "service provider", "1%", "5%", "6%"}},
        {QStringLiteral("Does the app file my CMP-08 for me?"),
         QStringLiteral("No. Business Health shows an estimate, the turnover of the chosen period times your "
                        "composition rate, as a planning figure only. The real return is filed quarterly on the real "
                        "turnover."),
         {"cmp-08", "cmp08", "composition return", "liability estimate"}},
        {QStringLiteral("What is the line at the bottom of a Composition-scheme bill, and can I change its wording?"),
         QStringLiteral("It is the compliance line every bill of supply must carry. You can edit it in the business "
                        "profile, under the composition rate; please review its wording yourself."),
         {"bill of supply", "disclaimer", "compliance line", "composition wording"}},
        {QStringLiteral("The GST rate I need is not in the list on the item screen"),
         QStringLiteral("Add it in the business profile under GST Rates. Removing a rate never changes items that "
                        "already use it; it is only no longer offered for new items."),
         {"gst rate", "tax rate", "add rate", "rate not listed", "rate slab"}},
    }});
    // Three topics here sound alike and must stay distinct: another company in its own window, the
    // same company in a second window, and a change of company in this window. Most of their
    // keywords are whole phrases, such as "switch company". A short query like "switch" finds that
    // phrase, while a longer query has to contain the complete phrase to hit on it. The answer on
    // deleting states when deletion is refused, so a change to that rule has to be carried into
    // the text.
    s.push_back({QStringLiteral("Multi-company & multiple windows"), QStringLiteral("business"), {
        {QStringLiteral("How do I create a second company?"),
         QStringLiteral("Click your initial at the top right, then Companies, then the plus button. The new company "
                        "opens at once, empty."),
         {"new company", "second company", "add company", "create company"}},
        {QStringLiteral("Can I have two different companies open on screen at the same time?"),
         QStringLiteral("Yes. Choose Open in new window on a company in Companies; each window works independently "
                        "of the other."),
         {"two windows", "open both", "side by side", "separate window"}},
        {QStringLiteral("Can I open the same company twice, in two windows?"),
         QStringLiteral("Yes: choose New window from the menu under your initial at the top right."),
         {"new window", "same company twice", "second window"}},
        {QStringLiteral("How do I switch which company this window shows?"),
         QStringLiteral("Open Companies and click another company. The window closes the current company and reopens "
                        "on the chosen one; the next start opens the company that was open last."),
         {"switch company", "change company", "active company"}},
        {QStringLiteral("I only had one company before installing this version — is my existing data safe?"),
         QStringLiteral("Yes. On the first run the existing data is copied into the new company structure and the "
                        "earlier file is never moved or deleted. With a single company the company picker never "
                        "shows."),
         {"upgrade", "existing data", "old data safe", "migration"}},
        {QStringLiteral("Are backups and attached bill files separate per company?"),
         QStringLiteral("Yes. Each company has its own backups and its own attachment storage."),
         {"backup per company", "company data separate"}},
        {QStringLiteral("Can I delete a company?"),
         QStringLiteral("Yes, from Companies after a confirmation. It removes the company's data, backups and "
                        "attachments, and it is refused while that company is open in another window."),
         {"delete company", "remove company"}},
    }});
    // The answer on several outputs gives the cost split in words: shares follow quantity times
    // current sale price. For a run costing 900 that makes 10 pieces selling at 50 and 5 selling
    // at 80, the weights are 500 and 400, so the products take 500 and 400 of the cost. A search
    // for "labour" finds both the topic on production cost and the one on services, the latter
    // through its keyword "labour charge".
    s.push_back({QStringLiteral("Manufacturing & job work"), QStringLiteral("factory"), {
        {QStringLiteral("Can this app cost what I actually manufacture, not just what I buy and sell?"),
         QStringLiteral("Yes: Manufacturing, Recipes. A bill of materials states the raw materials and quantities for "
                        "one unit made, and a recipe may use another recipe's output, several levels deep."),
         {"bom", "bill of materials", "recipe", "manufacture", "production cost"}},
        {QStringLiteral("One production run gives me more than one finished product — can the app split the cost "
                        "between them?"),
         QStringLiteral("Yes. A recipe may have several outputs, each with its quantity, and a run's total cost is "
                        "split in proportion to quantity times current sale price. Most recipes have one output."),
         {"co-products", "multiple outputs", "two products one run", "joint cost"}},
        {QStringLiteral("Do I have to re-type labour and overhead cost on every production run?"),
         QStringLiteral("No. A recipe carries a typical labour and overhead figure that fills in on every new run "
                        "made from it, and you can change it on any run."),
         {"labour cost", "overhead", "production cost default"}},
        {QStringLiteral("What is Job Work, and how do I track it?"),
         QStringLiteral("Job work is sending raw material or semi-finished goods to another party for processing and "
                        "receiving the processed goods back. Manufacturing, Job Work raises a challan for what went "
                        "out and records what came back, showing what still sits with the job worker."),
         {"job work", "challan", "outside processing", "sent out material"}},
        {QStringLiteral("I charge for a service (like job-work charges) that has no stock — how do I bill it without it "
                        "looking like a stock item?"),
         QStringLiteral("Turn on the this-is-a-service switch on the item. Its stock fields go away and it bills like "
                        "any other item."),
         {"service item", "no stock", "labour charge", "is service"}},
    }});
    // A hyphen counts like any other character in the search, so "size wise" does not meet
    // "Size-wise" in an answer; the keywords written without the hyphen cover that spelling. The
    // name "Size-wise (Apparel)" is also used by the invoice design answer under Billing, so a new
    // name for the design has to be entered in both sections.
    s.push_back({QStringLiteral("Apparel / size & colour billing"), QStringLiteral("checkroom"), {
        {QStringLiteral("I sell clothes in a range of sizes — can I bill a whole size range in one line instead of one "
                        "line per size?"),
         QStringLiteral("Yes. Give the item its colours and sizes once as variants; picking it while billing opens a "
                        "size and colour grid instead of one quantity box."),
         {"size wise", "colour wise", "variants", "apparel", "garment"}},
        {QStringLiteral("Can I see how much stock I have left in a particular size before I sell it?"),
         QStringLiteral("Yes. The available quantity shows as soon as the item is picked, in green under the "
                        "quantity, or in a green box (red once negative) on each cell of the size and colour grid."),
         {"available stock", "stock on hand", "stock while billing", "green box"}},
        {QStringLiteral("Can I print a bill with one column per size, the way other garment shops do?"),
         QStringLiteral("Yes: the Size-wise (Apparel) invoice design prints one column per size and turns landscape "
                        "by itself once there are enough size columns, or as you set it on the invoice preview."),
         {"size matrix", "size wise bill", "landscape printing", "apparel invoice"}},
    }});
    // The 90 days for dead stock and the 30 days of the sales trend are fixed words in the
    // answers. The first is described as a default, so the text still holds for a user who changed
    // the setting, but not if the default itself changes. The two rankings differ like this: an
    // item sold for 1,000 that cost 900 leads by profit, 100 against 50, while one sold for 100
    // that cost 50 leads by margin, 50% against 10%. Quotes inside a question need a backslash, or
    // the literal would end there.
    s.push_back({QStringLiteral("Business reports, Tally export & printing"), QStringLiteral("insights"), {
        {QStringLiteral("Where can I see if my business is actually making money, not just how much I billed?"),
         QStringLiteral("Business Health on the dashboard shows revenue, gross margin, net profit, the most profitable "
                        "and highest-margin items, top customers, a 30-day sales trend, dead and slow-moving stock and "
                        "your GST or composition position, for the period chosen at the top."),
         {"profit", "business health", "margin", "dashboard report"}},
        {QStringLiteral("What does \"Dead stock\" mean, and can I change what counts as dead?"),
         QStringLiteral("An item not sold at all in the last 90 days, by default. Change the number of days with the "
                        "dead stock threshold in the business profile."),
         {"dead stock", "slow moving", "not selling", "old stock"}},
        {QStringLiteral("What is the difference between \"Most profitable items\" and \"Highest margin products\"?"),
         QStringLiteral("The first ranks items by the rupee profit earned in the period, the second by margin "
                        "percentage."),
         {"profit vs margin", "best margin", "most profit"}},
        {QStringLiteral("Can I organise my ledger accounts into groups, not just one flat list?"),
         QStringLiteral("Yes. The chart of accounts has groups and sub-groups to any depth; use the plus next to each "
                        "heading."),
         {"account groups", "chart of accounts", "sub-group", "fixed assets"}},
        {QStringLiteral("Can I print my whole ledger book at once, not one account at a time?"),
         QStringLiteral("Yes: Reports, Bulk Print. Every account and every customer or supplier for a date range, as "
                        "one combined PDF or as one PDF per account or party zipped together."),
         {"bulk print", "print all ledgers", "whole book", "print everything"}},
        {QStringLiteral("Can I see the Balance Sheet and Trial Balance, and print them?"),
         QStringLiteral("Yes, under Reports. The balance sheet shows assets, liabilities and equity as separate "
                        "sections; the trial balance has a ledger or grouped view. Each prints the view on screen."),
         {"balance sheet", "trial balance", "print report"}},
        {QStringLiteral("How do I find an old bill quickly instead of scrolling the Daybook?"),
         QStringLiteral("The Daybook's search box matches the narration, the printed voucher number and the party name "
                        "together. The calendar icon beside it limits the list to a period (this month, last month, "
                        "last 3 months, financial year); everything shows by default."),
         {"search invoice", "find bill", "search daybook", "voucher search", "period filter"}},
        {QStringLiteral("My accountant works in Tally — can I get my data into it?"),
         QStringLiteral("Yes: Reports, Tally exports an XML file for a date range for your accountant to import in "
                        "Tally. It is a one-time manual import, safe to repeat for an overlapping period because Tally "
                        "skips ledgers it already has."),
         {"tally export", "tally import", "xml export", "accountant tally"}},
        {QStringLiteral("Can I print bills to a receipt printer, not just a normal printer?"),
         QStringLiteral("Every invoice, purchase bill and payment receipt prints, saves as PDF or goes to any printer "
                        "set up in Windows from its preview. The Receipt Printer option, under your initial at the top "
                        "right, serves small Bluetooth thermal printers."),
         {"receipt printer", "thermal printer", "print bill", "bluetooth printer"}},
        {QStringLiteral("Can I generate and scan barcodes for my items?"),
         QStringLiteral("Yes. An item's Barcode button prints a label, and any USB or Bluetooth scanner set up as a "
                        "keyboard adds items to a bill by scanning into the item field."),
         {"barcode", "scan", "scanner", "print label"}},
    }});
    // The first and fourth answers tell two sides of one rule: a valid saved phone number opens
    // the customer's chat, and without one the right person does not come up. They have to agree
    // if that rule changes. The word "contact" is in neither text of the fourth topic, so a search
    // for it relies on the keyword "wrong contact". The separate PDF message is likewise described
    // in one topic only, while the Billing section just says the PDF can go to WhatsApp.
    s.push_back({QStringLiteral("Sending on WhatsApp"), QStringLiteral("whatsapp"), {
        {QStringLiteral("How do I send a bill on WhatsApp?"),
         QStringLiteral("Click Send on WhatsApp on the invoice. The message is shown for editing before it goes, and "
                        "with a saved phone number it opens on the customer's chat."),
         {"whatsapp", "send", "share", "bill", "invoice"}},
        {QStringLiteral("Why does the PDF go as a separate message?"),
         QStringLiteral("WhatsApp takes either a typed message or a file from another program, not both. So the text "
                        "goes first, and the also-send-the-PDF action sends the bill as a second message."),
         {"pdf", "attachment", "two messages", "file"}},
        {QStringLiteral("How do I remind everyone who owes me money?"),
         QStringLiteral("To Collect on the home screen lists everyone who owes you, largest first, with one click to "
                        "send each a reminder, one at a time."),
         {"reminder", "collect", "owes", "chase", "due", "pending"}},
        {QStringLiteral("It opened WhatsApp but not the right person"),
         QStringLiteral("The party has no phone number saved, or not a valid one. Add it in the party's details."),
         {"wrong contact", "number", "phone", "picker"}},
        {QStringLiteral("Can customers pay me from the message?"),
         QStringLiteral("Yes, by UPI. A UPI ID entered in the business profile is printed on bills and payment "
                        "reminders."),
         {"upi", "pay", "gpay", "phonepe", "payment", "qr"}},
    }});
    // The first answer describes stock as a sum and not as a stored count: an opening stock of 20,
    // 50 purchased and 30 sold give 40. That is why it sends the reader to the opening stock and
    // the purchases instead of to a figure to correct. The keyword "khata" is also under Sending,
    // so that search brings up both how to see a party's statement and how to send it.
    s.push_back({QStringLiteral("Stock and parties"), QStringLiteral("inventory"), {
        {QStringLiteral("Why is my stock wrong?"),
         QStringLiteral("Stock is calculated: opening stock plus everything purchased minus everything sold. Check the "
                        "item's opening stock and that every purchase was entered."),
         {"stock", "inventory", "quantity", "balance"}},
        {QStringLiteral("Can I group my items into categories, like Food or Stationery?"),
         QStringLiteral("Yes: Items, Groups. Grouping is optional and an item without a group shows as ungrouped; the "
                        "stock report can be rolled up by group."),
         {"item groups", "categories", "stock groups"}},
        {QStringLiteral("How do I see what one customer owes me?"),
         QStringLiteral("Open Parties and click the customer: the full statement with a running balance."),
         {"ledger", "statement", "owes", "balance", "khata"}},
    }});
    // The password topic covers two different ways back in, one for staff through the owner and
    // one for the owner through the sign-in screen; a change to either belongs in this one answer.
    // That a cashier cannot delete entries agrees with the Billing answer that only the owner can,
    // so a change of permissions touches both sections. Matching ignores word limits: "quit" finds
    // the topic on departed staff by keyword, and the balance sheet topic because "equity"
    // contains it.
    s.push_back({QStringLiteral("Users and passwords"), QStringLiteral("people"), {
        {QStringLiteral("How do I give my staff their own login?"),
         QStringLiteral("Click your initial at the top right, then Users & Access, then Add User. The cashier role can "
                        "bill but cannot see reports, change settings or delete entries."),
         {"staff", "employee", "user", "add", "worker"}},
        {QStringLiteral("A staff member has left"),
         QStringLiteral("Switch off the account-active switch in Users & Access. The person can no longer sign in and "
                        "the invoices they made stay in the books; delete the login only when you are sure."),
         {"remove", "disable", "quit", "left", "block"}},
        {QStringLiteral("Someone forgot their password"),
         QStringLiteral("The owner sets a new password for a staff account in Users & Access. An owner who forgot "
                        "their own uses the forgotten-password link on the sign-in screen, with its reset code and "
                        "reset key."),
         {"password", "forgot", "reset", "locked out", "login"}},
    }});
    // The steps for a new computer depend on their order: the company has to exist before its
    // backups folder is opened, and the file has to be in that folder before it can be chosen for
    // restoring. Keep that order when rewording. What a backup covers is also told under the
    // multi-company section and in the topic on attached bills, so a change to its scope means
    // editing all three places.
    s.push_back({QStringLiteral("Backup"), QStringLiteral("save"), {
        {QStringLiteral("How do I keep my data safe?"),
         QStringLiteral("The app copies your data on this computer every day by itself. Once a week, use Save a backup "
                        "now or Save a copy to a folder in Backup & Restore to put the file somewhere else as well: "
                        "a chat, e-mail, a USB drive or a cloud drive."),
         {"backup", "safe", "lost", "copy"}},
        {QStringLiteral("I am moving to a new computer"),
         QStringLiteral("Install the app on the new computer and create the company. In Backup & Restore, click Open "
                        "backups folder, copy your saved backup file into that folder, then choose Restore this on "
                        "it. Everything comes back, sign-ins included."),
         {"new computer", "transfer", "move", "change computer", "restore"}},
        {QStringLiteral("If I have more than one company, do I need to back each one up separately?"),
         QStringLiteral("Yes. Each company has its own backup history, and a backup covers the company that is open."),
         {"backup multiple companies", "company backup"}},
    }});
    // The refusal of a repeated bill number is described per supplier: number 101 entered twice
    // for one supplier is refused, while the same number from another supplier is outside that
    // rule. The topics on reading a bill and on scans belong together, as one says a file needs
    // text and the other what happens without it. A search for "scan" finds both, and the barcode
    // topic as well. The image types and the 1 MB limit for a logo are typed into the answer.
    s.push_back({QStringLiteral("Supplier bills & files"), QStringLiteral("upload"), {
        {QStringLiteral("Where do I enter the supplier's invoice number?"),
         QStringLiteral("On New Purchase, above the items, as printed by the supplier, with the bill date. A number "
                        "already entered for that supplier is refused."),
         {"supplier bill", "purchase number", "gstr2b", "duplicate"}},
        {QStringLiteral("Can the app read a supplier bill for me?"),
         QStringLiteral("Yes. Upload supplier bill on New Purchase takes a PDF or Excel file that has text. Whatever "
                        "is recognised (invoice number, date, GSTIN, item rows) is shown for checking before use, and "
                        "the file stays with the purchase either way."),
         {"upload", "read bill", "scan bill", "import purchase", "pdf"}},
        {QStringLiteral("It says my bill is a scan and cannot be read"),
         QStringLiteral("A photographed or scanned bill holds no text. The file is still attached and you type the "
                        "figures; a PDF made by the supplier's software usually reads."),
         {"scan", "photo", "ocr", "cannot read"}},
        {QStringLiteral("Where do attached bills go?"),
         QStringLiteral("They are saved on this computer and opened from the purchase. They are not part of a "
                        "database backup."),
         {"attachment", "attached file", "backup files"}},
        {QStringLiteral("How do I put my logo on invoices?"),
         QStringLiteral("Business profile, Logo, Upload logo: a PNG or JPEG under 1 MB. It is printed on every "
                        "invoice, purchase bill and receipt beside the business name; a wide image works best."),
         {"logo", "letterhead", "brand", "header image"}},
    }});
    // The last answer rests on comparing date, amount and narration: after importing the 1st to
    // the 20th, a file for the 15th to the 31st adds only the lines not yet in the book, so those
    // of the 15th to the 20th are skipped. The keyword "reconcile" is needed beside the question
    // that says "reconciling", because neither word contains the other. The rules answer describes
    // two outcomes, a suggestion or a direct posting, and the switch it names decides which.
    s.push_back({QStringLiteral("Bank"), QStringLiteral("bank"), {
        {QStringLiteral("How do I bring in my bank statement?"),
         QStringLiteral("Download the statement as CSV or Excel, open Bank from the home screen, choose the account "
                        "and click Import. The columns are recognised and a preview shows before anything is saved; a "
                        "PDF statement also works, less reliably."),
         {"bank statement", "import", "csv", "excel", "reconcile"}},
        {QStringLiteral("The columns came out wrong"),
         QStringLiteral("Every column is a dropdown on the import screen, with the preview updating as you change it. "
                        "Once an import works, the same bank's statement is recognised the next time."),
         {"columns", "mapping", "wrong column", "date column"}},
        {QStringLiteral("What does reconciling actually do?"),
         QStringLiteral("Each statement line is given a customer or supplier, or an expense or income head. Posting "
                        "writes the receipt, payment, expense or income entry against the statement's bank account, "
                        "and Undo takes it back."),
         {"reconcile", "post", "match", "ledger"}},
        {QStringLiteral("Can it fill in the same payees every month?"),
         QStringLiteral("Yes. Rules (Bank, the rules icon) turn a payee text into a head, and the next import fills "
                        "them in. With the post-without-asking switch such lines are posted directly; otherwise the "
                        "rule only suggests."),
         {"rules", "automatic", "auto post", "repeat"}},
        {QStringLiteral("I imported the same statement twice"),
         QStringLiteral("Every line carries a fingerprint of its date, amount and narration, and lines already in the "
                        "book are skipped, so overlapping ranges are safe."),
         {"duplicate", "twice", "again", "overlap"}},
    }});
    // Both topics have "receipt" as a keyword, so a search for it returns the answer on sending
    // and the one on printing together, among others. "slip" is found through its keyword alone,
    // as the answer does not use the word. This section is added last and so closes the list; its
    // title is close to "Sending on WhatsApp", which is a section of its own.
    s.push_back({QStringLiteral("Sending"), QStringLiteral("send"), {
        {QStringLiteral("Recording a payment used to open WhatsApp — where has it gone?"),
         QStringLiteral("Payments now just save. The party's Send ledger, or the send icon at the top, sends a ledger, "
                        "a payment reminder or a statement."),
         {"whatsapp", "receipt", "payment in", "send ledger", "khata"}},
        {QStringLiteral("How do I print a receipt for a payment?"),
         QStringLiteral("Open the Daybook and click the payment: it opens as a printable receipt on your letterhead "
                        "with the logo, ready to print or share."),
         {"receipt", "print", "voucher", "slip"}},
    }});
    // Returning the local variable by name lets the list be built in place or moved out, so the
    // sections are not copied on the way.
    return s;
}

} // namespace

// Callers get a constant reference, so they can read the sections but not change them for one
// another. The reference, and pointers to topics inside the list, stay valid until static objects
// are destroyed at program exit, so a search result can hold pointers instead of copies.
const std::vector<HelpSection> &helpSections()
{
    // A static local is initialised on the first call, and a second thread arriving meanwhile
    // waits until it is complete. Building it here leaves the cost out of program start and avoids
    // depending on the order in which global objects are set up. Later calls skip _build and go
    // straight to the return.
    static const std::vector<HelpSection> sections = _build();
    return sections;
}
