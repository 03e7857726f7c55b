// Serves the example page and the client package from the repository, as a web application's
// server would: /examples/web/ and /clients/js/, nothing else.
import { createServer as createHttpServer } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../../", import.meta.url));
const served = ["/examples/web/", "/clients/js/"];
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8" };

async function answer(request, response) {
  let path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
  if (path.endsWith("/")) path += "index.html";
  if (!served.some((folder) => path.startsWith(folder))) {
    response.writeHead(404).end();
    return;
  }
  try {
    const body = await readFile(join(root, path));
    response.writeHead(200, { "Content-Type": types[extname(path)] ?? "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
}

/** Listens on host:port; with `tls` ({ key, cert } in PEM), over https. */
export function serveRepository({ host = "127.0.0.1", port, tls }) {
  const server = tls ? createHttpsServer(tls, answer) : createHttpServer(answer);
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}
