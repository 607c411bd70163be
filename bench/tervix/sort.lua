-- Sorting: R rounds of N pseudo-random numbers (the Park-Miller generator) sorted by
-- table.sort with a comparison function; the checksum adds, for every round, the first
-- element and ten evenly spaced ones. N is the array's length, R (default 1) only makes the
-- run long enough to time.
-- lua5.4 sort.lua N [R]   prints the checksum.
local function main(n, rounds)
   local data, seed, sum = nil, 42, 0
   for round = 1, rounds do
      data = {}
      for i = 1, n do
         seed = (seed * 16807) % 2147483647
         data[i] = seed
      end
      table.sort(data, function(a, b) return a < b end)
      for i = 1, 10 do
         sum = sum + data[(i * n) // 10]
      end
      sum = sum + data[1]
   end
   print(sum)
end

main(tonumber(arg[1]), tonumber(arg[2] or "1"))
