#!/usr/bin/env python3
"""A loopback TCP relay that adds a round-trip time, for whole-process comparisons.

    bench/rtt_relay.py --to PORT --rtt-ms MS [--port-file FILE]

Listens on 127.0.0.1 at a port the system picks (written to FILE) and relays every connection
to 127.0.0.1:PORT. Each direction's bytes are held back by half the round trip, so an answer
comes a whole round trip after its request; the first bytes of a new connection wait a whole
round trip more, as the TCP handshake over such a link would cost. Order and ends (a close in
either direction) are relayed as they happened. Runs until killed.
"""
import argparse
import asyncio
import os


async def carry(reader, writer, delay, first_extra):
    """Copies reader to writer, each piece sent `delay` seconds after it arrived."""
    loop = asyncio.get_running_loop()
    pieces = asyncio.Queue()

    async def send():
        while True:
            due, data = await pieces.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if not data:
                if writer.can_write_eof():
                    try:
                        writer.write_eof()
                    except OSError:
                        pass  # the other side has gone already
                return
            writer.write(data)
            await writer.drain()

    sender = asyncio.create_task(send())
    extra = first_extra
    try:
        while True:
            data = await reader.read(65536)
            pieces.put_nowait((loop.time() + delay + extra, data))
            extra = 0.0
            if not data:
                break
        await sender
    except (OSError, asyncio.CancelledError):
        sender.cancel()


async def serve(target_port, rtt):
    async def relay(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
        except OSError:
            client_writer.close()
            return
        try:
            await asyncio.gather(
                carry(client_reader, server_writer, rtt / 2, rtt),
                carry(server_reader, client_writer, rtt / 2, 0.0),
            )
        finally:
            for writer in (client_writer, server_writer):
                writer.close()

    server = await asyncio.start_server(relay, "127.0.0.1", 0, backlog=128)
    return server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--to", type=int, required=True)
    parser.add_argument("--rtt-ms", type=float, required=True)
    parser.add_argument("--port-file")
    args = parser.parse_args()

    async def run():
        server = await serve(args.to, args.rtt_ms / 1000.0)
        port = server.sockets[0].getsockname()[1]
        if args.port_file:
            with open(args.port_file + ".tmp", "w") as out:
                out.write(f"{port}\n")
            os.replace(args.port_file + ".tmp", args.port_file)
        else:
            print(port, flush=True)
        async with server:
            await server.serve_forever()

    asyncio.run(run())


if __name__ == "__main__":
    main()
