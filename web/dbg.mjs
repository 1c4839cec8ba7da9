import * as h from './tests/browser/harness.mjs';
import fs from 'node:fs';
import { execSync } from 'node:child_process';
const browser = await h.launchBrowser();
for (let round = 0; round < 8; ++round) {
  const dir = h.makeInstallation();
  const server = await h.startServer(dir);
  const page = await h.openSession(browser, server.url);
  await h.waitForText(page, 'Weiter mit jeder Taste');
  const pid = Number(server.log.match(/Prozess (\d+)/)[1]);
  await page.close();
  await h.sleep(1000);
  if (fs.existsSync(`/proc/${pid}`)) {
    console.log('round', round, 'still there after 1 s');
    console.log(execSync(`grep -E "State|Sig" /proc/${pid}/status; cat /proc/${pid}/wchan; echo; cat /proc/${pid}/stack 2>/dev/null; ps -o pid,ppid,pgid,stat,wchan:20,cmd --ppid ${pid} -p ${pid}`).toString());
  }
  await h.sleep(1500);
  await server.stop();
  console.log(server.log.split('\n')[1]);
}
await browser.close();
