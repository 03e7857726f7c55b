// The page's requests to the bridge as chromium's network layer saw them: "GET /health 200" for
// every reply off the wire (also one the CORS check then withholds from the page), or
// "GET /health failed net::ERR_FAILED (LocalNetworkAccessPermissionDenied)" for one that failed.
//
// The network service reports a reply's status (responseReceivedExtraInfo) apart from the
// renderer's requestWillBeSent, and either may come first: events are kept by request id and
// named when read.
export async function watchBridgeTraffic(context, page) {
  const session = await context.newCDPSession(page);
  const names = new Map();
  const events = [];
  session.on("Network.requestWillBeSent", ({ requestId, request }) => {
    if (request.url.startsWith("http://localhost:19000/")) {
      names.set(requestId, `${request.method} ${new URL(request.url).pathname}`);
    }
  });
  session.on("Network.responseReceivedExtraInfo", ({ requestId, statusCode }) => {
    events.push({ requestId, outcome: `${statusCode}` });
  });
  session.on("Network.loadingFailed", ({ requestId, errorText, corsErrorStatus }) => {
    const cors = corsErrorStatus ? ` (${corsErrorStatus.corsError})` : "";
    events.push({ requestId, outcome: `failed ${errorText}${cors}` });
  });
  await session.send("Network.enable");
  return {
    lines: () => events.filter(({ requestId }) => names.has(requestId))
                       .map(({ requestId, outcome }) => `${names.get(requestId)} ${outcome}`),
  };
}
