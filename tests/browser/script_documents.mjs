// Receipts in many scripts for the preview's acceptance test: documents of ours that receiptline
// turns into the bytes of every command set it writes, and receipts that
// @point-of-sale/receipt-printer-encoder composes for each of its printer models, in the model's
// own language and code pages. Each comes with what a reader of the paper must find on it.
import receiptline from "receiptline";
import ReceiptPrinterEncoder from "@point-of-sale/receipt-printer-encoder";

// One small receipt per script, with receiptline's encoding for it: a title in double size, a
// table of items with prices, a rule, a total, styled words, a barcode and a QR code.
const receipt = ({ title, address, items, total, thanks, barcode: [data, option], link }) => `^^^${title}
${address}
{width:*,12}
${items.map(([item, price]) => `|${item}|${price}`).join("\n")}
-
^${total[0]}|^${total[1]}
{width:*}
"${thanks[0]}" _${thanks[1]}_ \`${thanks[2]}\`
{code:${data}; option:${option},2,72,hri}
{code:${link}; option:qrcode,4,m}`;

// Barcodes of several kinds across the scripts, each with what zbarimg reads from it.
const code128 = (data) => [data, "code128", `CODE-128:${data}`];
const ean13 = (data) => [data, "ean", `EAN-13:${data}`];
const code39 = (data) => [data, "code39", `CODE-39:${data}`];

export const scriptDocuments = [
  {
    script: "latin", encoding: "cp858", barcode: code128("T7-LAT-0042"), link: "https://app.tellumo.com/r/lat/42", text: {
      title: "Tellumo Café", address: "Marktstraße 7 · Zürich",
      items: [["Crème brûlée", "6.50"], ["Smørrebrød, façon maison", "9.80"], ["Jalapeño & piña", "4.20"]],
      total: ["TOTAL", "20.50"], thanks: ["Merci", "à", "bientôt"],
    },
  },
  {
    script: "cyrillic", encoding: "cp866", barcode: code128("T7-RUS-0042"), link: "https://app.tellumo.com/r/rus/42", text: {
      title: "Кафе Теллумо", address: "ул. Тверская, 7 · Москва",
      items: [["Борщ со сметаной", "320.00"], ["Пельмени", "280.00"], ["Чай с лимоном", "90.00"]],
      total: ["ИТОГО", "690.00"], thanks: ["Спасибо", "за", "покупку"],
    },
  },
  {
    // Three code pages on one receipt: receiptline switches between them character by character.
    script: "latin-cyrillic-mixed", encoding: "multilingual", barcode: code128("T7-MIX-0042"), link: "https://app.tellumo.com/r/mix/42", text: {
      title: "Tellumo Bistro", address: "Żółta 3 · Kraków",
      items: [["Pierogi ruskie", "24.00"], ["Żurek w chlebie", "19.50"], ["Борщ", "15.00"]],
      total: ["Razem", "58.50"], thanks: ["Dziękujemy", "Спасибо", "Merci"],
    },
  },
  {
    // ¥ is byte 0x5C, printed as ¥ by a printer set to Japan's characters (ESC R 8).
    script: "japanese", encoding: "shiftjis", barcode: ean13("4901234567894"), link: "https://tellumo.jp/r/42", text: {
      title: "喫茶テルモ", address: "東京都渋谷区神南1-2-3",
      items: [["抹茶ラテ", "¥550"], ["おにぎり（鮭）", "¥180"], ["ｱｲｽｺｰﾋｰ", "¥300"]],
      total: ["合計", "¥1,030"], thanks: ["ありがとう", "ございました", "またどうぞ"],
    },
  },
  {
    script: "chinese-simplified", encoding: "gb18030", barcode: code128("T7-CHS-0042"), link: "https://tellumo.cn/r/42", text: {
      title: "特鲁莫咖啡", address: "上海市黄浦区南京东路100号",
      items: [["拿铁咖啡", "32.00"], ["小笼包（六只）", "28.00"], ["绿茶", "15.00"]],
      total: ["合计", "75.00"], thanks: ["谢谢惠顾", "欢迎", "再来"],
    },
  },
  {
    script: "chinese-traditional", encoding: "big5", barcode: code39("T7-CHT-0042"), link: "https://tellumo.tw/r/42", text: {
      title: "特魯莫咖啡", address: "台北市信義區松高路11號",
      items: [["珍珠奶茶", "65.00"], ["鳳梨酥", "40.00"], ["烏龍茶", "50.00"]],
      total: ["合計", "155.00"], thanks: ["謝謝光臨", "歡迎", "再來"],
    },
  },
  {
    script: "korean", encoding: "ksc5601", barcode: ean13("8801234567893"), link: "https://tellumo.kr/r/42", text: {
      title: "텔루모 카페", address: "서울특별시 강남구 테헤란로 7",
      items: [["아메리카노", "4,500원"], ["김치볶음밥", "9,000원"], ["녹차", "3,500원"]],
      total: ["합계", "17,000원"], thanks: ["감사합니다", "또", "오세요"],
    },
  },
  {
    // Marks above and below a consonant share its cell: ร้ is one cell on the paper.
    script: "thai", encoding: "tis620", barcode: code128("T7-THA-0042"), link: "https://tellumo.co.th/r/42", text: {
      title: "ร้านเทลลูโม", address: "ถนนสุขุมวิท กรุงเทพฯ",
      items: [["กาแฟเย็น", "65.00"], ["ข้าวผัดกุ้ง", "90.00"], ["ชาไทย", "45.00"]],
      total: ["รวม", "200.00"], thanks: ["ขอบคุณ", "ที่", "อุดหนุน"],
    },
  },
].map((d) => ({ ...d, name: d.script, document: receipt({ ...d.text, barcode: d.barcode, link: d.link }),
                 scanned: [d.barcode[2], `QR-Code:${d.link}`] }));

// The command sets receiptline 4.0.4 writes for printers, with the scripts each can print:
// ESC/POS printers of every maker hold all of them; a Star printer holds either single-byte code
// pages (sbcs, which include Thai) or one double-byte system (mbcs: Japanese; mbcs2: Chinese or
// Korean). Dot-impact sets print no barcodes or QR codes (receiptline writes none for them).
const singleByte = ["latin", "cyrillic", "latin-cyrillic-mixed", "thai"];
const all = scriptDocuments.map((d) => d.script);
export const commandSets = [
  { command: "escpos", scripts: all, codes: true },
  { command: "epson", scripts: all, codes: true },
  { command: "sii", scripts: all, codes: true },
  { command: "citizen", scripts: all, codes: true },
  { command: "fit", scripts: all, codes: true },
  { command: "impact", scripts: all, codes: false },
  { command: "impactb", scripts: all, codes: false },
  { command: "generic", scripts: all, codes: true },
  { command: "starsbcs", scripts: singleByte, codes: true },
  { command: "starmbcs", scripts: ["japanese"], codes: true },
  { command: "starmbcs2", scripts: ["chinese-simplified", "chinese-traditional", "korean"], codes: true },
  { command: "starlinesbcs", scripts: singleByte, codes: true },
  { command: "starlinembcs", scripts: ["japanese"], codes: true },
  { command: "starlinembcs2", scripts: ["chinese-simplified", "chinese-traditional", "korean"], codes: true },
  { command: "emustarlinesbcs", scripts: singleByte, codes: true },
  { command: "emustarlinembcs", scripts: ["japanese"], codes: true },
  { command: "emustarlinembcs2", scripts: ["chinese-simplified", "chinese-traditional", "korean"], codes: true },
  { command: "starimpact", scripts: ["latin", "cyrillic", "latin-cyrillic-mixed"], codes: false },
];

// A double-byte printer prints one character system, set in the printer and not in the bytes:
// a Chinese model GB18030, a Taiwanese one Big5, a Korean one KS C 5601. The preview is told
// which, as it is told the printer model.
const doubleByteEncodings = { gb18030: "gb18030", big5: "big5", ksc5601: "euc-kr", shiftjis: "shift_jis" };

/**
 * Every pairing of a document and a command set: { name, command, document, bytes(), svg(),
 * options, scanned, ruleAsText }. ruleAsText: receiptline's dot-impact sets send a rule (the byte
 * 0x95 over and over) without leaving double-byte mode as its other sets do (FS C 0, FS .), so a
 * printer reads the bytes as pairs and prints a row of one character (封 in Shift_JIS, 晻 in
 * GB18030, and in Big5 and KS C 5601 a pair they do not hold) where receiptline's SVG draws a
 * line. That row is receiptline's own fault: it is left out of the comparison.
 */
export function receiptlineCases({ upsideDown = false } = {}) {
  return commandSets.flatMap(({ command, scripts, codes }) => scripts.map((script) => {
    const document = scriptDocuments.find((d) => d.script === script);
    return {
      name: `${command}-${script}${upsideDown ? "-upside-down" : ""}`, command, script, upsideDown,
      document: document.document,
      bytes: () => transform(document, command, upsideDown),
      // receiptline's SVG draws the codes a dot-impact printer is not sent; its reference leaves them out.
      svg: () => transform(codes ? document : { ...document, document: withoutCodes(document.document) }, "svg", false),
      options: { printerModel: command, doubleByte: doubleByteEncodings[document.encoding] },
      scanned: codes ? document.scanned : [],
      ruleAsText: /^impact/.test(command) && document.encoding in doubleByteEncodings,
    };
  }));
}

const withoutCodes = (document) => document.split("\n").filter((line) => !line.startsWith("{code:")).join("\n");

function transform({ document, encoding }, command, upsideDown) {
  const out = receiptline.transform(document, { cpl: 48, encoding, command, upsideDown });
  return command === "svg" ? out : Uint8Array.from(out, (c) => c.charCodeAt(0));
}

// Lines in the alphabets of single-byte code pages, each with the pages that hold it, by the
// names of @point-of-sale/codepage-encoder; a printer model prints a line in the first of them
// that it has.
const alphabetLines = [
  { alphabet: "latin", text: "Grüße, crème brûlée, señor", pages: ["cp437", "cp850", "cp858", "windows1252", "iso8859-15", "iso8859-1", "star/standard"] },
  { alphabet: "greek", text: "Καλημέρα, λογαριασμός", pages: ["cp737", "iso8859-7", "windows1253", "cp869", "cp851", "star/cp928"] },
  { alphabet: "cyrillic", text: "Добрый день, счёт", pages: ["cp866", "windows1251", "cp855", "bixolon/cp866", "cp3021", "cp3012"] },
  { alphabet: "polish", text: "Zażółć gęślą jaźń", pages: ["cp852", "windows1250", "iso8859-2", "epson/iso8859-2"] },
  { alphabet: "turkish", text: "Teşekkürler, ığdır", pages: ["cp857", "windows1254"] },
  { alphabet: "katakana", text: "ｱﾘｶﾞﾄｳ ｺﾞｻﾞｲﾏｽ", pages: ["epson/katakana", "star/katakana"] },
];

// The codes each model is given, with what a scanner reads from them.
const barcodes = [
  ["4006381333931", "ean13", "EAN-13:4006381333931"],
  ["TELLUMO-42", "code39", "CODE-39:TELLUMO-42"],
  ["Order 1234-b", "code128", "CODE-128:Order 1234-b"],
];
const qrLink = "https://app.tellumo.com/r/2026-12-15/0042";

/**
 * For each printer model of the encoder, a receipt in its own language with a line in each
 * alphabet its code pages hold and its codes: { name, model, language, bytes, lines, scanned }.
 */
export function encoderModelReceipts() {
  return ReceiptPrinterEncoder.printerModels.map(({ id }) => {
    const probe = new ReceiptPrinterEncoder({ printerModel: id });
    const capabilities = probe.printerCapabilities;
    const written = alphabetLines.flatMap(({ alphabet, text, pages }) => {
      const page = pages.find((name) => { try { probe.codepage(name); return true; } catch { return false; } });
      return page ? [{ alphabet, text, page }] : [];
    });
    let encoder = new ReceiptPrinterEncoder({ printerModel: id }).initialize();
    for (const { text, page } of written) encoder = encoder.codepage(page).line(text);
    const scanned = [];
    for (const [value, symbology, scan] of barcodes) {
      if (!capabilities.barcodes.symbologies.includes(symbology)) continue;
      // The narrowest bars: at width 2, Code 39 and Code 128 are wider than 384 dots (and Code 39
      // than 504 on Epson), and a printer prints nothing of a barcode wider than its print area.
      encoder = encoder.barcode(value, symbology, { height: 60, width: 1, text: false });
      scanned.push(scan);
    }
    if (capabilities.qrcode.supported && capabilities.qrcode.models.includes("2")) {
      encoder = encoder.qrcode(qrLink, { model: 2, size: 5, errorlevel: "m" });
      scanned.push(`QR-Code:${qrLink}`);
    }
    return {
      name: `encoder-${id}`, model: id, language: capabilities.language, bytes: encoder.cut().encode(),
      alphabets: written.map((w) => w.alphabet), lines: written.map((w) => w.text), scanned: scanned.sort(),
      options: { printerModel: id },
    };
  });
}

// Upside-down receipts: for each command set, its first and last script. receiptline writes
// their lines last first, so that the paper, turned, reads as the upright document.
function upsideDownCases() {
  return commandSets.flatMap(({ command, scripts }) => [...new Set([scripts[0], scripts.at(-1)])]
    .map((script) => receiptlineCases({ upsideDown: true }).find((c) => c.command === command && c.script === script)));
}

/**
 * The acceptance cases in three groups, each { group, name, bytes, options, scanned } with the
 * reference: receiptline's SVG (svg) or the encoder's lines (lines); turned: read turned by 180°.
 */
export function acceptanceCases() {
  const fromReceiptline = (group) => (c) => ({ group, name: c.name, bytes: c.bytes(), svg: c.svg(), options: c.options,
                                              scanned: c.scanned, turned: c.upsideDown, ruleAsText: c.ruleAsText });
  return [
    ...receiptlineCases().map(fromReceiptline("receiptline")),
    ...upsideDownCases().map(fromReceiptline("upside-down")),
    ...encoderModelReceipts().map((r) => ({ group: "encoder", ...r })),
  ];
}
