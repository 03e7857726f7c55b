// The example page's test receipt, composed with @point-of-sale/receipt-printer-encoder (MIT
// licence, Niels Leenheer). The page and the tests import it: the bytes the page prints.
import ReceiptPrinterEncoder from "@point-of-sale/receipt-printer-encoder";

/** ESC/POS for 80 mm paper (48 characters of font A on a line). */
export function testReceipt(title = "Print Bridge test") {
  return new ReceiptPrinterEncoder({ language: "esc-pos", columns: 48 })
    .initialize()
    .codepage("auto")
    .align("center").bold(true).size(2, 2).line(title).size(1, 1).bold(false)
    .line("Tellumo Café · Table 7")
    .newline()
    .align("left")
    .table([{ width: 36, align: "left" }, { width: 12, align: "right" }], [
      ["1 x Café crème", "3.50"],
      ["1 x Gâteau aux noix", "4.20"],
      [(encoder) => encoder.bold(true).text("Total"), (encoder) => encoder.bold(true).text("7.70")],
    ])
    .rule()
    .align("center")
    .barcode("5901234123457", "ean13", { height: 60, text: true })
    .newline()
    .qrcode("https://app.tellumo.com", { model: 2, size: 5, errorlevel: "m" })
    .newline()
    .line("Thank you!")
    .cut()
    .encode();
}
